#!/usr/bin/env bash
# The windowed run starts the statistics module with the application id, the
# dispatch host and the product key, and the install click reports 25104 and
# 25106 (the shipped layout has neither CheckDesktopLaunch nor CheckAutoStartup).
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/window/wlib.sh"
S="$(scratch window_stats)"
cp "$TB/window/fx_win_stat.exe" "$S/"
cp "$TB/statdouble.dll" "$S/qmstat.dll"
export ZIN_WX_OUT="$(dos "$S/ev")"
export ZIN_WX_PATH="$(dos "$S/inst")\\Zelvo"
# The union id comes from the built-in product key below HKEY_CURRENT_USER.
"${WR[@]}" reg add 'HKCU\SOFTWARE\Zelvo' /v UnionId /t REG_DWORD /d 4711 /f >/dev/null 2>&1
trap '"${WR[@]}" reg delete "HKCU\\SOFTWARE\\Zelvo" /v UnionId /f >/dev/null 2>&1' EXIT
ZIN_WX_COMPLETE=0 ZIN_WX_EXPLORER=0 INSTALLER="$S/fx_win_stat.exe" start_installer "$S/rc"
click BtnInstall
wait_gone 30
check_eq "$(tr -d '\r\n' < "$S/rc")" "0" "exit code"
calls="$(tr -d '\r' < "$S/statcalls.txt" 2>/dev/null)"
grep -qx "stat_appid 163" <<<"$calls" || fail "application id: $calls"
grep -qx "stat_unionid 4711" <<<"$calls" || fail "product key (union id): $calls"
grep -qx "stat_dispatch_addr 127.0.0.1 8700 thread=main" <<<"$calls" || fail "dispatch host: $calls"
grep -qx "stat_init thread=main" <<<"$calls" || fail "stat_init: $calls"
check_eq "$(grep -o '^stat_mutilaction \[[0-9]*\]' <<<"$calls" | tr '\n' ' ')" \
  "stat_mutilaction [25104] stat_mutilaction [25106] " "the two install-click events"
check_eq "$(tail -1 <<<"$calls" | cut -d' ' -f1)" "stat_close" "module stopped at the end"
finish
