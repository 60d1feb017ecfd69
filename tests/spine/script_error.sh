#!/usr/bin/env bash
# A script error in an event shows the error box and ends the process with code 0.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
S="$(scratch spine_error)"
export ZIN_FX_MUTEX="Global\\ZinError-$$"
ZIN_FX_OUT="$(dos "$S/ev")" ZIN_FX_ERROR=OnInstall "${WR[@]}" "$TB/spine/fx_events.exe" /InstallSlience true &
pid=$!
"${WR[@]}" "$TB/uidriver.exe" box ':-( 杯具，脚本执行时发生错误' --from fx_events.exe --timeout 30 --press OK \
  --out "$(dos "$S/box")"
check_eq "$?" 0 "error box shown"
wait "$pid"
check_eq "$?" 0 "exit code after the error box"
tr -d '\r' < "$S/box" > "$S/box.txt"
# The whole text, with the fixture's own line numbers: the error, the handler,
# error(), the fixture's local function event() and the event function, which
# Lua names not (the host called it).
src="$ZIN_SOURCE/tests/spine/fx_events.lua"
ln() { grep -nF -- "$1" "$src" | head -1 | cut -d: -f1; }
raise="$(ln '    error("boom")')" def="$(ln 'local function event(name)')"
call="$(ln '  event("OnInstall")')" ondef="$(ln 'function ZINSE_OnInstall()')"
printf '%s\n' "fx_events.lua:$raise: boom" "      <call stack>" \
  "-> | unknown : line -1 [=[C] : line -1]" \
  "--  | error() : line -1 [=[C] : line -1]" \
  "--  | event() : line $raise [@fx_events.lua : line $def]" \
  "--  | unknown : line $call [@fx_events.lua : line $ondef]" \
  "请向我们反馈以上错误信息，以便我们改善产品质量！" > "$S/box.want"
[[ "$(cat "$S/box.txt")" == "$(cat "$S/box.want")" ]] \
  || fail "error box text: $(diff "$S/box.want" "$S/box.txt")"
check_contains "$S/ev" "OnInstall" "OnInstall ran"
check_not_contains "$S/ev" "BeforeComplete" "process ended at the error"
finish
