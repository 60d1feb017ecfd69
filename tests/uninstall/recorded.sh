#!/usr/bin/env bash
# An install folder recorded by an older installer in another spelling
# (forward slashes, trailing separators, "." and ".." parts, other letter case)
# is the installed folder: the uninstall removes the product's files, service
# and keys, and exits with 0.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/install/zelvo.sh"
source "$ZIN_SOURCE/tests/uninstall/uninst.sh"
S="$(scratch uninstall_recorded)"
zelvo_netsh_standin
trap 'zelvo_clean' EXIT
n=0
case_() {
  local name="$1" recorded="$2"
  n=$((n + 1))
  zelvo_clean
  pending_clear
  "${WR[@]}" "$SETUP" /InstallSlience true
  check_eq "$?" 0 "$name: install exit code"
  wine reg add "$UKEY" /v InstallLocation /t REG_SZ /d "$recorded" /f /reg:32 >/dev/null 2>&1
  "${WR[@]}" "$TB/runrc.exe" "$(dos "$S/rc$n")" "$PROGRAM_DIR\\Uninstall.exe" /S
  check_eq "$(tr -d '\r\n' < "$S/rc$n" 2>/dev/null)" 0 "$name: uninstaller exit code"
  for k in "$RKEY_LM" "$RKEY_CU" "$UKEY"; do ! reg_key_exists "$k" || fail "$name: key $k left"; done
  "${WR[@]}" "$TB/svcstate.exe" ZelvoSvc > "$S/svc$n.txt"
  check_contains "$S/svc$n.txt" "MISSING" "$name: service removed"
  check_left_scheduled "$name" "$PROGRAM_UNIX" "$PROGRAM_DIR" "$S/pending$n.txt"
}
case_ "forward slashes, trailing" 'C:/Program Files (x86)/Zelvo/'
case_ "trailing separator" 'C:\Program Files (x86)\Zelvo\'
case_ "dot parts" 'C:\Program Files (x86)\.\Zelvo\.'
case_ "dot-dot and letter case" 'c:\program files (x86)\zelvo\..\ZELVO'
finish
