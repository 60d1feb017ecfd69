#!/usr/bin/env bash
# luahost's exit code for each kind of chunk result, and testlib's verdict on a
# file that made no check: nothing that failed or checked nothing exits 0.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
S="$(scratch harness_results)"
cp "$TB/lua/testlib.lua" "$S/"
# name | chunk | exit code
cases=(
  "zero|return 0|0"
  "count|return 7|7"
  "top|return 255|255"
  "wraps|return 256|255"
  "many|return 1000|255"
  "negative|return -1|255"
  "fraction|return 0.5|255"
  "nothing|local x = 1|2"
  "nil|return nil|2"
  "text|return '0'|2"
  "boolean|return true|2"
  "error|error('boom')|3"
  "nochecks|local T = require 'testlib'; return T.done()|1"
  "passing|local T = require 'testlib'; T.eq(1, 1, 'one'); return T.done()|0"
  "failing|local T = require 'testlib'; T.eq(1, 2, 'one'); T.ok(true); return T.done()|1"
  "casefail|local T = require 'testlib'; T.case('c', function() error('x') end); return T.done()|2"
  "manyfail|local T = require 'testlib'; for i = 1, 256 do T.ok(false) end; return T.done()|255"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name chunk want <<<"$c"
  printf '%s\n' "$chunk" > "$S/$name.lua"
  "${WR[@]}" "$TB/luahost.exe" "$(dos "$S/$name.lua")" > "$S/$name.out" 2> "$S/$name.err"
  check_eq "$?" "$want" "$name: exit code"
done
check_contains "$S/nothing.err" "returned nil, not a number" "message for no result"
check_contains "$S/nochecks.err" "no checks were made" "message for no checks"
check_contains "$S/wraps.err" "not an exit code" "message for a count beyond 255"
finish
