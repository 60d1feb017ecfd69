#!/usr/bin/env bash
# Combinations that must stay windowed: without a skin package the windowed run
# ends at once, so only BeforeInit runs; exit code 0.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
S="$(scratch spine_windowed)"
EXE="$TB/spine/fx_events.exe"
export ZIN_FX_MUTEX="Global\\ZinWindowed-$$"
n=0
run() {  # run EXPECTED ENABLE SS ARGS...
  local want="$1" enable="$2" ss="$3"; shift 3
  n=$((n + 1))
  # runrc --raw passes the command line exactly as written (quotes included).
  ZIN_FX_OUT="$(dos "$S/ev$n")" ZIN_FX_ENABLE="$enable" ZIN_FX_SS="$ss" \
    "${WR[@]}" "$TB/runrc.exe" "$(dos "$S/rc$n")" --raw "\"$(dos "$EXE")\" $*"
  check_eq "$(tr -d '\r\n' < "$S/rc$n")" 0 "exit code case $n"
  local got
  got="$(grep -vE '^(TEMP|InstallPath|ss)=' "$S/ev$n" | tr -d '\r' | tr '\n' ' ' | sed 's/ $//')"
  check_eq "$got" "$want" "case $n ($*; enable=$enable ss=$ss)"
}
W="BeforeInit"
A="BeforeInit BeforeInstall OnInstall BeforeComplete AfterComplete"
run "$W" 0 1                                  # script asks, configuration does not allow
run "$W" 1 0                                  # allowed, not asked
run "$W" 1 0 /InstallSlience yes              # only the value true is silent
run "$A" 0 0 /InstallSlience TRUE             # in any case
run "$W" 1 0 /InstallSlience                  # no value: not silent
run "$A" 0 0 '/InstallSlience "true"'         # quotes removed
run "$A" 0 0 /InstallSlience false /InstallSlience true   # last occurrence wins
run "$A" 1 1                                  # allowed and asked
run "$A" 0 0 /InstallSlience true '"/path:C:\My Apps\Zelvo"'   # a quoted argument after the value
finish
