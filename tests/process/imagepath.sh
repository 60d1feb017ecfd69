#!/usr/bin/env bash
# Lua_GetImagePathByPid of the host itself run from C: and of a program on D:
# (a plain folder link, which Wine reports as \Device\HarddiskVolumeN), and the
# records of a failed privilege lookup.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
S="$(scratch process_imagepath)"
DS="$(dos "$S")"
C="$WINEPREFIX/drive_c/zt_img_$$"
rm -rf "$C"; mkdir -p "$C"
trap 'rm -rf "$C"' EXIT
host="zt_img_host_$$.exe"
cp "$TB/luahost.exe" "$C/$host"
cp "$ZIN_SOURCE/tests/process/imagepath.lua" "$TB/lua/testlib.lua" "$C/"
W="C:\\zt_img_$$"
"${WR[@]}" "$TB/dbgcapture.exe" "$DS\\dbg.txt" "$W\\$host" "$W\\imagepath.lua" "$host" "$W\\$host" "$DS"
check_eq "$?" 0 "Lua checks"
check_contains "$S/dbg.txt" 'xm LookupPrivilegeValue failed!xm file:' "privilege lookup triplet"
grep -qE '^xm LookupPrivilegeValue failed!xm file:.*zinprocesstoolhelp\.cpp\\r\\n$' "$S/dbg.txt" \
  || fail "triplet names the process tool source file"
grep -qE '^xm LookupPrivilegeValue failed!xm err:1313\\r\\n$' "$S/dbg.txt" \
  || fail "triplet carries ERROR_NO_SUCH_PRIVILEGE"
finish
