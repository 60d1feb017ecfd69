#!/usr/bin/env bash
# Silent runs: the five events once each in order, 3014 to the listener once, exit 0.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
S="$(scratch spine_silent)"
EXE="$TB/spine/fx_events.exe"
export ZIN_FX_MUTEX="Global\\ZinSilent-$$"

expect_all='BeforeInit BeforeInstall OnInstall BeforeComplete AfterComplete'
events() { grep -vE '^(TEMP|InstallPath|ss)=' "$1" | tr -d '\r' | tr '\n' ' ' | sed 's/ $//'; }

# Forced by the option.
start_listener "$S/msgs"
ZIN_FX_OUT="$(dos "$S/ev1")" "${WR[@]}" "$EXE" /InstallSlience true /InstallListenWnd "$LISTENER_HWND"
check_eq "$?" 0 "exit code (forced)"
wait_for 10 grep -q '^3014 0 0' "$S/msgs"   # posted before the exit; recorded soon after
stop_listener
check_eq "$(events "$S/ev1")" "$expect_all" "events (forced)"
check_eq "$(grep -c '^3014 0 0' "$S/msgs")" 1 "3014 received once"
check_eq "$(wc -l < "$S/msgs" | tr -d ' ')" 1 "no other message"
check_contains "$S/ev1" "ss=true" "global_ss_install set by silent mode"

# Chosen by the script in BeforeInit (the option without value only lifts the instance check).
ZIN_FX_OUT="$(dos "$S/ev2")" ZIN_FX_SS=1 "${WR[@]}" "$EXE" /InstallSlience
check_eq "$?" 0 "exit code (script)"
check_eq "$(events "$S/ev2")" "$expect_all" "events (script)"

# Silent mode hands the install path chosen in BeforeInit to BeforeInstall.
ZIN_FX_OUT="$(dos "$S/ev3")" ZIN_FX_PATH='C:\Program Files (x86)\Zelvo' "${WR[@]}" "$EXE" /InstallSlience true
check_contains "$S/ev3" 'InstallPath=C:\Program Files (x86)\Zelvo' "InstallPath from global_install_path"

# A script that defines only OnInstall; non-function event globals are ignored.
ZIN_FX_OUT="$(dos "$S/ev4")" "${WR[@]}" "$TB/spine/fx_onlyinstall.exe" /InstallSlience true
check_eq "$?" 0 "exit code (only OnInstall)"
check_eq "$(tr -d '\r' < "$S/ev4" | tr '\n' ' ')" "OnInstall " "only OnInstall"

# No listener: the done message goes nowhere, the run still ends normally.
ZIN_FX_OUT="$(dos "$S/ev5")" "${WR[@]}" "$EXE" /InstallSlience true /InstallListenWnd 12ab
check_eq "$?" 0 "exit code (bogus listener)"
finish
