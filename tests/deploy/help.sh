#!/usr/bin/env bash
# "/?" started without a console to write to: the list of switches in a box,
# exit code 0, nothing installed.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
S="$(scratch deploy_help)"
SETUP="$ZIN_BUILD/ZelvoSetup.exe"
"${WR[@]}" "$TB/runrc.exe" "$(dos "$S/rc")" "$(dos "$SETUP")" '/?' </dev/null >/dev/null 2>&1 &
pid=$!
"${WR[@]}" "$TB/uidriver.exe" box "Setup switches" --from "$(dos "$S/rc")" --timeout 60 --press OK \
  --out "$(dos "$S/box.txt")" || fail "no box with the switches"
wait "$pid"
check_eq "$(tr -d '\r\n' < "$S/rc" 2>/dev/null)" 0 "exit code"
check_contains "$S/box.txt" "/D=path" "the box lists /D="
check_contains "$S/box.txt" "/S " "the box lists /S"
finish
