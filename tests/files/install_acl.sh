#!/usr/bin/env bash
# An install folder outside Program Files gets an access list users cannot
# change once OnInstall has filled it; in Program Files it is left as it
# inherits. Wine maps access lists onto Unix modes and merges the parent's
# inheritable entries even into a protected list, so below a folder everyone
# may write the folder stays writable there: the check is the list applied,
# as the log names it (tests/unit/installacl_test.cpp checks what Wine shows).
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/install/zelvo.sh"
S="$(scratch files_install_acl)"
LOG="$WINEPREFIX/drive_c/users/$(whoami)/Temp/Install_$(date +%Y-%m-%d).log"
trap zelvo_clean EXIT
zelvo_netsh_standin

apps="$S/apps"; mkdir -p "$apps"
want="$(dos "$apps")\\Zelvo"
zelvo_clean
before="$(wc -l 2>/dev/null < "$LOG" || echo 0)"
timeout -k 5 120 "${WR[@]}" "$SETUP" "/path:$want" /InstallSlience true
check_eq "$?" 0 "install exit code"
[[ -f $apps/Zelvo/Uninst.dar0 ]] || fail "not installed in $want"
tail -n +"$((before + 1))" "$LOG" | grep -aF "access list of \"$want\": D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)" >/dev/null \
  || fail "no log line for the list applied"
"${WR[@]}" "$TB/runrc.exe" "$(dos "$S/rc1")" "$want\\Uninstall.exe" /S
check_eq "$(tr -d '\r\n' < "$S/rc1")" 0 "uninstaller exit code"
[[ ! -e $apps/Zelvo/Uninst.dar0 && ! -e $apps/Zelvo/Uninstall.exe ]] || fail "the uninstall left the product's files"

# A folder that was there before (a user's, with their files) keeps its own
# list when the product goes straight into it.
tools="$S/tools"; mkdir -p "$tools"; echo mine > "$tools/notes.txt"
want="$(dos "$tools")"
zelvo_clean
before="$(wc -l 2>/dev/null < "$LOG" || echo 0)"
timeout -k 5 120 "${WR[@]}" "$SETUP" "/path:$want" /InstallSlience true
check_eq "$?" 0 "install into a user's folder: exit code"
[[ -f $tools/Uninst.dar0 ]] || fail "not installed in $want"
tail -n +"$((before + 1))" "$LOG" | grep -aF "access list of \"$want\" left as it is: not made by this install" >/dev/null \
  || fail "user's folder: no log line for the list left"
tail -n +"$((before + 1))" "$LOG" | grep -aqF "access list of \"$want\": D:P" && fail "list applied to a user's folder"
"${WR[@]}" "$TB/runrc.exe" "$(dos "$S/rc2")" "$want\\Uninstall.exe" /S

# The default folder in Program Files keeps what it inherits.
zelvo_clean
before="$(wc -l 2>/dev/null < "$LOG" || echo 0)"
timeout -k 5 120 "${WR[@]}" "$SETUP" /InstallSlience true
check_eq "$?" 0 "default install exit code"
tail -n +"$((before + 1))" "$LOG" | grep -aF "left as it is: in Program Files" >/dev/null \
  || fail "Program Files folder: no log line"
tail -n +"$((before + 1))" "$LOG" | grep -aqF "access list of \"$PROGRAM_DIR\": D:P" \
  && fail "list applied in Program Files"
finish
