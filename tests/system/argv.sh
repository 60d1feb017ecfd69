#!/usr/bin/env bash
# Lua_GetCommandLineArgv splits the host's command line, a quoted word staying whole.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
S="$(scratch system_argv)"
cp "$ZIN_SOURCE/tests/system/argv.lua" "$TB/lua/testlib.lua" "$S/"
"${WR[@]}" "$TB/luahost.exe" "$(dos "$S")\\argv.lua" a "b c" 中文
check_eq "$?" 0 "Lua checks"
finish
