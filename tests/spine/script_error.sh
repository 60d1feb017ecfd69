#!/usr/bin/env bash
# A script error in an event shows the error box and ends the process with code 0.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
S="$(scratch spine_error)"
export ZIN_FX_MUTEX="Global\\ZinError-$$"
ZIN_FX_OUT="$(dos "$S/ev")" ZIN_FX_ERROR=OnInstall "${WR[@]}" "$TB/spine/fx_events.exe" /InstallSlience true &
pid=$!
"${WR[@]}" "$TB/uidriver.exe" box ':-( 杯具，脚本执行时发生错误' --timeout 30 --press OK --out "$(dos "$S/box")"
check_eq "$?" 0 "error box shown"
wait "$pid"
check_eq "$?" 0 "exit code after the error box"
tr -d '\r' < "$S/box" > "$S/box.txt"
check_contains "$S/box.txt" "boom" "error text"
check_contains "$S/box.txt" "      <call stack>" "call stack header"
check_contains "$S/box.txt" "-> | unknown : line -1 [=[C] : line -1]" "level 0: the handler"
grep -qE '^--  \| ZINSE_OnInstall\(\) : line [0-9]+ \[INSTSCRIPT.LUAC : line [0-9]+\]$' "$S/box.txt" \
  || grep -qE '^--  \| [A-Za-z_]+\(\) : line [0-9]+ \[' "$S/box.txt" || fail "named call-stack line"
check_contains "$S/box.txt" "请向我们反馈以上错误信息，以便我们改善产品质量！" "closing sentence"
check_contains "$S/ev" "OnInstall" "OnInstall ran"
check_not_contains "$S/ev" "BeforeComplete" "process ended at the error"
finish
