#!/usr/bin/env bash
# The unattended switches never open the installer window: with a skin and a
# windowed configuration the run installs silently, no CDlgInstall window
# exists while it installs, and it exits 0 once it completed. The path quoted
# as every CreateProcess caller quotes it does not turn the run windowed.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/window/wlib.sh"
S="$(scratch window_unattended)"
n=0
for args in "/InstallUnattended true" "/S" "/InstallUnattended TRUE" \
            '/InstallSlience true "/path:C:\My Apps\Zelvo" /InstallUnattended true'; do
  n=$((n + 1))
  rm -f "$S/ev$n" "$S/hold$n" "$S/rc$n"
  eval "set -- $args"
  ZIN_WX_OUT="$(dos "$S/ev$n")" ZIN_WX_HOLD="$(dos "$S/hold$n")" ZIN_WX_PATH="$(dos "$S/inst$n")\\Zelvo" \
    "${WR[@]}" "$TB/runrc.exe" "$(dos "$S/rc$n")" "$(dos "$EXE")" "$@" 2>/dev/null &
  pid=$!
  # OnInstall is reached without a click only in a silent run.
  wait_for 60 grep -qsx OnInstall "$S/ev$n" || fail "$args: OnInstall not reached without a window"
  UI gone CDlgInstall --timeout 5 >/dev/null || fail "$args: an installer window exists"
  touch "$S/hold$n"
  wait_for 60 eval "[[ -s '$S/rc$n' ]]" || fail "$args: the run did not end"
  wait "$pid" 2>/dev/null
  check_eq "$(tr -d '\r\n' < "$S/rc$n" 2>/dev/null)" 0 "$args: exit code"
  check_contains "$S/ev$n" "AfterComplete" "$args: AfterComplete fired"
done
finish
