#!/usr/bin/env bash
# Lua_GetOSVersion under each Windows version Wine can play. The manifest
# declares the releases from Vista to 10/11, so Windows 10 reports 10 (a program
# without the declaration is told 6.2, as on Windows 8) and the scripts'
# system check still accepts it; Windows XP is still told apart.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
S="$(scratch system_winver)"
cp "$ZIN_SOURCE/tests/system/winver.lua" "$TB/lua/testlib.lua" "$S/"
for c in "winxp 5" "vista 6" "win7 6" "win8 6" "win81 6" "win10 10"; do
  read -r ver want <<<"$c"
  "${WR[@]}" reg add 'HKCU\Software\Wine' /v Version /d "$ver" /f >/dev/null 2>&1
  check_eq "$?" 0 "setting the Windows version $ver"
  "${WR[@]}" "$TB/luahost.exe" "$(dos "$S")\\winver.lua" "$want"
  check_eq "$?" 0 "Lua checks under $ver"
done
finish
