#!/usr/bin/env bash
# Lua_SCM with dummy services registered with the prefix's service manager.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
S="$(scratch process_scm)"
DS="$(dos "$S")"
cp "$ZIN_SOURCE/tests/process/scm.lua" "$TB/lua/testlib.lua" "$S/"
svc="zt_svc_$$"
bad="zt_svc_bad_$$"
cleanup() {
  for s in "$svc" "$bad"; do
    "${WR[@]}" sc stop "$s" >/dev/null 2>&1
    "${WR[@]}" sc delete "$s" >/dev/null 2>&1
  done
}
trap cleanup EXIT
"${WR[@]}" sc create "$svc" type= own start= demand \
  binpath= "D:\\tests\\dummysvc.exe --delay 600 --mark $DS\\svc.txt" >/dev/null || fail "sc create"
"${WR[@]}" sc create "$bad" type= own start= demand binpath= "$DS\\no_such_service.exe" >/dev/null \
  || fail "sc create (bad)"
"${WR[@]}" "$TB/dbgcapture.exe" "$DS\\dbg.txt" "$TB/luahost.exe" "$DS\\scm.lua" "$svc" "$bad" "$DS\\svc.txt"
check_eq "$?" 0 "Lua checks"
# "pause" and "": the record, then the plain triplet from the service command's file.
n="$(grep -c '^xm Unknow Error in fun:Lua_SCM\\r\\n$' "$S/dbg.txt")"
check_eq "$n" 2 "one record per unknown command word"
grep -A1 '^xm Unknow Error in fun:Lua_SCM' "$S/dbg.txt" | grep -qE '^xm xm file:.*service\.cpp\\r\\n$' \
  || fail "plain triplet after the record"
grep -qE '^xm StartService failed!xm file:.*service\.cpp\\r\\n$' "$S/dbg.txt" \
  || fail "StartService triplet"
finish
