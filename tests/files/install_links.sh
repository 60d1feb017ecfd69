#!/usr/bin/env bash
# Deletes, moves and unregistration below the install folder refuse paths
# behind a folder link (a Unix link, which Wine shows as a reparse point).
source "$ZIN_SOURCE/tests/e2e/lib.sh"
d="$(scratch files_instlinks)"
inst="$d/inst"; out="$d/outside"
mkdir -p "$inst/real" "$inst/deep" "$out"
ln -s "$out" "$inst/shell"
ln -s "$out" "$inst/deep/inner"
"${WR[@]}" "$TB/luahost.exe" 'D:\tests\lua\files_instlinks.lua' "$(dos "$inst")" "$(dos "$out")"
check_eq "$?" 0 "Lua checks"
[[ -L $inst/shell && -L $inst/deep/inner ]] || fail "links removed"
finish
