#!/usr/bin/env bash
# A windowed run whose window cannot be made (no graphics driver loads in
# this prefix): a log line says so, nothing is installed and the run exits 1
# instead of passing for a finished install.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/window/wlib.sh"
S="$(scratch window_nowindow)"
LOG="$WINEPREFIX/drive_c/users/$(whoami)/Temp/Install_$(date +%Y-%m-%d).log"
export ZIN_WX_OUT="$(dos "$S/ev")"
export ZIN_WX_PATH='C:\ZinNoWindow\Zelvo'
"${WR[@]}" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d zin-no-such-driver /f >/dev/null 2>&1 \
  || fail "graphics driver setting not written"
before="$(wc -l 2>/dev/null < "$LOG" || echo 0)"
timeout -k 5 120 "${WR[@]}" "$TB/runrc.exe" "$(dos "$S/rc")" "$(dos "$EXE")" 2>/dev/null
check_eq "$(tr -d '\r\n' < "$S/rc" 2>/dev/null)" "1" "exit code without a window"
tail -n +"$((before + 1))" "$LOG" 2>/dev/null | grep -aqF "the installer window could not be created" \
  || fail "no log line for the missing window"
check_eq "$(tr -d '\r' < "$S/ev" 2>/dev/null | tr '\n' ' ')" "BeforeInit " "only BeforeInit ran"
[[ ! -e $WINEPREFIX/drive_c/ZinNoWindow ]] || fail "install folder made without a window"
finish
