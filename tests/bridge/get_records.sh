#!/usr/bin/env bash
# The debug output of Get: a missing export and a value that is not a module.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
S="$(scratch bridge_records)"
cp "$ZIN_SOURCE/tests/bridge/get_records.lua" "$S/"
"${WR[@]}" "$TB/dbgcapture.exe" "$(dos "$S/dbg")" "$(dos "$TB/luahost.exe")" "$(dos "$S/get_records.lua")"
check_eq "$?" 0 "exit code"
grep -qx 'if (nullptr == pfn)' "$S/dbg" || fail "plain string for a missing export"
grep -qx 'xm if (nullptr == phMod)' "$S/dbg" || fail "record for a value that is not a module"
finish
