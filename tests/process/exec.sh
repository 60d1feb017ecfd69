#!/usr/bin/env bash
# Lua_Exec, Lua_ExplorerExec and Lua_ShellExec: verbs, waiting, URLs, and
# explorer.exe and cmd.exe started from the system's folders even when files of
# those names lie beside the installer.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
S="$(scratch process_exec)"
DS="$(dos "$S")"
cp "$ZIN_SOURCE/tests/process/exec.lua" "$TB/lua/testlib.lua" "$S/"
# The host runs from the scratch folder, beside planted programs.
cp "$TB/luahost.exe" "$S/zt_exec_host.exe"
cp "$TB/dummy.exe" "$S/explorer.exe"
cp "$TB/dummy.exe" "$S/cmd.exe"
cp "$TB/dummy.exe" "$S/zte_探索.exe"

scheme="zintest$$"
# The 32-bit shell reads URL handlers from HKLM's classes only (Wine merges no
# per-user classes); the key is this run's own.
key="HKLM\\Software\\Classes\\$scheme"
cleanup() { "${WR[@]}" reg delete "$key" /f /reg:32 >/dev/null 2>&1; }
trap cleanup EXIT
"${WR[@]}" reg add "$key" /v "URL Protocol" /d "" /f /reg:32 >/dev/null
"${WR[@]}" reg add "$key\\shell\\open\\command" /ve /f /reg:32 \
  /d "\"D:\\tests\\dummy.exe\" --mark $DS\\url.txt \"%1\"" >/dev/null

cd "$S" || exit 1
ZIN_DUMMY_MARK="$DS\\marks.txt" ZT_EXEC_DIR="$DS" \
  "${WR[@]}" "$TB/dbgcapture.exe" "$DS\\dbg.txt" "$DS\\zt_exec_host.exe" "$DS\\exec.lua" "$DS" "$scheme"
check_eq "$?" 0 "Lua checks"

check_contains "$S/dbg.txt" "xm Fun:Lua_Exec, Description:$DS\\missing.exe it's not exists!\\r\\n" \
  "record for a missing target"
check_contains "$S/dbg.txt" "xm Fun:Lua_Exec, Description:$(cat "$S/expected_missing.txt") it's not exists!\\r\\n" \
  "record with the expanded path"
n="$(grep -cF "xm Fun:Lua_Exec, Description:$DS\\missing.exe it's not exists!" "$S/dbg.txt")"
check_eq "$n" 3 "one record per failing verb (open, startpin, none), none for the unpin verbs"
# The planted programs never ran. (Under Wine a bare WinExec of explorer.exe
# does pick the planted one beside the program; ShellExecuteEx of a bare
# cmd.exe does not, so that check only guards.)
check_not_contains "$S/marks.txt" 'explorer.exe "' "planted explorer.exe started"
check_not_contains "$S/marks.txt" "zt-cmd-ran" "planted cmd.exe started"
finish
