#!/usr/bin/env bash
# The install folder as a table of cases: whatever spelling the path switch or
# an earlier install's registry entry gives, the product is installed into,
# recorded (InstallLocation, AppPath) and uninstalled from one folder, its
# normal form; a folder that is not acceptable (empty, relative, a drive root,
# drive-relative, a well-known folder or above one, too long) gives way to the
# default folder, with a log line, and nothing is written where it pointed.
# Drive W: is a scratch folder full of canary files.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/install/zelvo.sh"
S="$(scratch install_paths)"
B="$(dos "$S")"
W="$S/wdrive"
LOG="$WINEPREFIX/drive_c/users/$(whoami)/Temp/Install_$(date +%Y-%m-%d).log"
rm -f "$WINEPREFIX/dosdevices/w:"
mkdir -p "$W/sub" && ln -s "$W" "$WINEPREFIX/dosdevices/w:"
cleanup() { rm -f "$WINEPREFIX/dosdevices/w:"; zelvo_clean; }
trap cleanup EXIT
for f in a.txt Zelvo.exe Uninstall.exe IShellExtZelvo64.dll shell/ZelvoShell.dll Tools/t/x.exe sub/keep.txt; do
  mkdir -p "$(dirname "$W/$f")"; echo "canary $f" > "$W/$f"
done
snapshot() { (cd "$W" && find . -printf '%y %p\n' | sort && find . -type f -exec sha1sum {} + | sort -k2); }
snapshot > "$S/w.before"
# Drive roots of the prefix and the relative-path landing place ($S is the
# working folder of every run): nothing of the product may appear there.
roots=("$WINEPREFIX/drive_c" "$ZIN_BUILD" "$S")
zelvo_netsh_standin

# A folder of exactly N units below $B.
long() {
  local n="$1" head="$B\\long$1\\"
  printf '%s%s' "$head" "$(printf 'a%.0s' $(seq $((n - ${#head}))))"
}

n=0
# case_ WHAT GIVEN WANT [registry]: GIVEN goes to /path: (or, with "registry",
# to the InstallLocation of an earlier install); WANT is the folder expected,
# "default" for the default folder.
case_() {
  local what="$1" given="$2" want="$3" from="${4:-switch}"
  n=$((n + 1))
  zelvo_clean
  # The path goes first: a quoted word (a path with spaces) before
  # /InstallSlience would end up in that option's value.
  local args=()
  if [[ $from == registry ]]; then
    wine reg add "$UKEY" /v InstallLocation /t REG_SZ /d "$given" /f /reg:32 >/dev/null 2>&1
  else
    args+=("/path:$given")
  fi
  args+=(/InstallSlience true)
  [[ $want == default ]] && want="$PROGRAM_DIR"
  local u; u="$(unix "$want")"
  local before; before="$(wc -l 2>/dev/null < "$LOG" || echo 0)"
  (cd "$S" && timeout -k 5 120 "${WR[@]}" "$SETUP" "${args[@]}")
  check_eq "$?" 0 "$what: install exit code"
  local f
  for f in Zelvo.exe Uninstall.exe Uninst.dar0 shell/ZelvoShell.dll; do
    [[ -f $u/$f ]] || fail "$what: $f not installed in $want"
  done
  check_eq "$(reg_value "$UKEY" InstallLocation)" "REG_SZ $want" "$what: InstallLocation"
  check_eq "$(reg_value "$RKEY_LM" AppPath)" "REG_SZ $want" "$what: AppPath"
  if [[ $want == "$PROGRAM_DIR" ]]; then
    tail -n +"$((before + 1))" "$LOG" | grep -aF "refused" | grep -aqF "the default folder" \
      || fail "$what: no log line for the refused folder"
  fi
  for r in "${roots[@]}"; do
    for f in Zelvo.exe Uninstall.exe Uninst.dar0 del_reboot Tools shell; do
      [[ -e $r/$f ]] && fail "$what: $f written at $r"
    done
  done
  "${WR[@]}" "$TB/runrc.exe" "$(dos "$S/rc$n")" "$want\\Uninstall.exe" /S
  check_eq "$(tr -d '\r\n' < "$S/rc$n")" 0 "$what: uninstaller exit code"
  ! reg_key_exists "$UKEY" || fail "$what: uninstall entry left"
  for f in Zelvo.exe Uninst.dar0 Uninst.dar1 shell/ZelvoShell.dll; do
    [[ -e $u/$f ]] && fail "$what: $f left in $want after the uninstall"
  done
}

case_ "empty" "" default
case_ "relative" 'Apps\Zelvo' default
case_ "forward slashes" "${B//\\//}/fwd/Zelvo" "$B\\fwd\\Zelvo"
case_ "lower-case drive, mixed" "d${B:1}/mix\\Zelvo" "$B\\mix\\Zelvo"
case_ "trailing separators" "$B\\trail\\Zelvo\\\\/" "$B\\trail\\Zelvo"
case_ "dot components" "$B\\dots\\old\\..\\.\\Zelvo\\." "$B\\dots\\Zelvo"
case_ "drive root" 'W:\' default
case_ "drive root with slash" 'W:/' default
case_ "drive-relative" 'W:' default
case_ "drive-relative name" 'W:Zelvo' default
case_ "well-known folder" 'C:\Program Files (x86)' default
case_ "above well-known folders" 'C:\users' default
case_ "259 units" "$(long 259)" default
case_ "260 units" "$(long 260)" default
case_ "261 units" "$(long 261)" default
case_ "long folder that fits" "$(long 230)" "$(long 230)"
case_ "Chinese and spaces" "$B\\中文 目录\\Zelvo 看图" "$B\\中文 目录\\Zelvo 看图"
case_ "registry: drive root" 'C:\' default registry
case_ "registry: forward slashes" "${B//\\//}/reg/Zelvo/" "$B\\reg\\Zelvo" registry

snapshot > "$S/w.after"
diff -q "$S/w.before" "$S/w.after" >/dev/null || fail "the canaries of drive W: changed: $(diff "$S/w.before" "$S/w.after" | head -5)"
finish
