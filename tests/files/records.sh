#!/usr/bin/env bash
# Record texts of the file functions, as a debugger sees them.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
d="$(scratch files-records)"
D="$(dos "$d")"
out="$d/records.txt"
"${WR[@]}" "$TB/dbgcapture.exe" "$(dos "$out")" "$TB/luahost.exe" 'D:\tests\lua\files_records.lua' "$D" >/dev/null 2>&1
check_eq "$?" 0 "host exit code"
while IFS= read -r want; do
  grep -qxF -- "$want" "$out" || fail "record '$want' missing"
done <<EOF_RECORDS
xm Create Directory $D\\made\\two!\\r\\n
xm Fun:Lua_CreateDirectory, Description: it's not exists!\\r\\n
xm Fun:Lua_CopyFile, Description:$D\\missing.txt it's not exists!\\r\\n
xm Fun:Lua_MoveFile, Description:$D\\missing.txt it's not exists!\\r\\n
xm Fun:Lua_RenameFile, Description:$D\\missing.txt it's not exists!\\r\\n
xm Copy $D\\f.txt to $D\\g.txt !
xm Move $D\\g.txt to $D\\h.txt !
xm MoveFile $D\\h.txt to $D\\i.txt !
xm MoveFile $D\\i.txt to $D\\nofolder\\j.txt failed!
xm Lua_DelFileRecursive
xm PathIsDirectoryW
xm ZINScriptEngine::DeleteDirectories $D\\made
xm ZINScriptEngine::DeleteDirectories $D\\made\\two
xm Lua_DelFileRecursiveEx
xm Path is file!
xm Lua_DeleteFileAfterReboot
EOF_RECORDS
# The existing folder writes nothing the second time.
check_eq "$(grep -c -F "xm Create Directory $D\\made\\two!" "$out")" 1 "one create record"
# A failed copy: its record, then the shell's code.
grep -A1 -xF "xm Copy $D\\f.txt to $D\\f.txt\\under\\a\\file failed!" "$out" | grep -qE '^xm SHFileOperation error code : 0x[0-9a-f]+\\r\\n$' \
  || fail "failed copy records"
grep -q '^xm ZINScriptEngine::DeleteDirectories .*\\Documents is a protected folder, nothing deleted!\\r\\n$' "$out" \
  || fail "protected folder record"
finish
