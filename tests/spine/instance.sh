#!/usr/bin/env bash
# Single instance: a second start without InstallSlience exits at once with
# code 0 and runs no event; with it, it runs. The mutex name follows the rule.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
S="$(scratch spine_instance)"
EXE="$TB/spine/fx_events.exe"

hold_first() {  # starts a silent installer that waits in OnInstall until $S/release exists
  rm -f "$S/release" "$S/first"
  ZIN_FX_OUT="$(dos "$S/first")" ZIN_FX_HOLD="$(dos "$S/release")" "${WR[@]}" "$EXE" /InstallSlience true &
  FIRST=$!
  wait_for 20 grep -q OnInstall "$S/first" 2>/dev/null || fail "first installer did not reach OnInstall"
}
release_first() { touch "$S/release"; wait "$FIRST"; check_eq "$?" 0 "first installer exit code"; }

# Name set by the scripts: exactly that name.
export ZIN_FX_MUTEX="Global\\ZinInstanceTest-$$"
hold_first
"${WR[@]}" "$TB/uidriver.exe" mutex "$ZIN_FX_MUTEX"
check_eq "$?" 0 "mutex named by global_install_mutex_guid exists"
ZIN_FX_OUT="$(dos "$S/second")" "${WR[@]}" "$EXE"
check_eq "$?" 0 "refused second installer exit code"
[[ ! -s $S/second ]] || fail "refused second installer ran an event"
ZIN_FX_OUT="$(dos "$S/third")" "${WR[@]}" "$EXE" /InstallSlience
check_eq "$?" 0 "second installer with InstallSlience exit code"
check_contains "$S/third" "BeforeInit" "second installer with InstallSlience runs"
ZIN_FX_OUT="$(dos "$S/other")" ZIN_FX_MUTEX="Global\\ZinInstanceOther-$$" ZIN_FX_ENABLE=0 "${WR[@]}" "$EXE"
check_contains "$S/other" "BeforeInit" "installer with another mutex name runs"
release_first

# Default name: the GUID followed by the application id.
unset ZIN_FX_MUTEX
hold_first
"${WR[@]}" "$TB/uidriver.exe" mutex 'Global\{A043B702-166A-4FB8-9733-E2BC4713F36F}163'
check_eq "$?" 0 "default mutex name with application id"
ZIN_FX_OUT="$(dos "$S/fourth")" "${WR[@]}" "$EXE"
[[ ! -s $S/fourth ]] || fail "refused installer (default name) ran an event"
release_first
finish
