#!/usr/bin/env bash
# Record texts of the registry and shell host functions, as a debugger sees them.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
d="$(scratch regshell-records)"
D="$(dos "$d")"
out="$d/records.txt"
"${WR[@]}" "$TB/dbgcapture.exe" "$(dos "$out")" "$TB/luahost.exe" 'D:\tests\lua\regshell_records.lua' "$D" >/dev/null 2>&1
check_eq "$?" 0 "host exit code"
while IFS= read -r want; do
  check_contains "$out" "$want" "record"
done <<EOF_RECORDS
xm Delete Value HKCU, Software\\ZinTest\\Records, v
xm OpenKey hkcu failed, errcode: 6\\r\\n
xm DeleteSubKey Software\\ZinTest\\Records\\missing failed, errcode: 2
xm SHGetSpecialFolderPathW csidl=9999 failed!\\r\\n
xm Save Shortcut $D\\a.lnk \\r\\n
xm Save  failed!\\r\\n
xm Fun:Lua_RegSvr32, Description:$D\\missing.dll it's not exists!\\r\\n
xm Fun:Lua_RegSvr32, Description: LoadLibrary D:\\tests\\shell\\res_numeric.txt Failed!\\r\\n
xm Fun:Lua_RegistDll, Description:$D\\missing.dll it's not exists!\\r\\n
xm Fun:Lua_ExtractResource ,LoadResource failed!\\r\\n
xm Fun:Lua_ExtractResource ,CreateFileW $D\\no\\x failed!\\r\\n
EOF_RECORDS
# Records without a line break end there.
grep -qx 'xm Delete Value HKCU, Software\\ZinTest\\Records, v' "$out" || fail "Delete Value record has no line break"
grep -qx 'xm DeleteSubKey Software\\ZinTest\\Records\\missing failed, errcode: 2' "$out" || fail "DeleteSubKey record"
# The plain triplet follows the folder record.
grep -A1 -F 'csidl=9999' "$out" | grep -q '^xm xm file:' || fail "plain triplet after the folder record"
finish
