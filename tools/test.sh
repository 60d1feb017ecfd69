#!/usr/bin/env bash
# Builds everything and runs the whole test suite under Wine (CTest).
#   tools/test.sh [CTEST ARGS...]
# The tests' servers listen on fixed ports (the installer's report ports are
# build settings), so a run takes a network namespace of its own with a
# loopback of its own where the system allows one (root); elsewhere runs on
# one machine take turns through a lock. Either way two runs never meet.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZIN_BUILD_DIR:-$root/build}"
if [[ -z ${ZIN_TEST_NETNS:-} ]]; then
  bash "$root/tools/build.sh" || exit 1
  if unshare -n true 2>/dev/null; then
    exec unshare -n env ZIN_TEST_NETNS=1 bash "$0" "$@"
  fi
  ZIN_TEST_NETNS=none
fi
if [[ $ZIN_TEST_NETNS == 1 ]]; then
  ip link set lo up || { echo "test.sh: cannot bring up the loopback of the test namespace" >&2; exit 1; }
else
  lock="${TMPDIR:-/tmp}/zininstaller-test-ports.lock"
  exec 9>"$lock" || exit 1
  if ! flock -n 9; then
    echo "test.sh: no network namespace here; waiting for the other run on this machine ($lock)" >&2
    flock 9 || exit 1
  fi
fi
export ZIN_BUILD="$build"
# shellcheck source=../tests/wine/session.sh
source "$root/tests/wine/session.sh"
zin_session_start || { zin_session_stop; exit 1; }
ctest --test-dir "$build" --output-on-failure -j "$(( $(nproc) > 8 ? 8 : $(nproc) ))" "$@" &
ctest_pid=$!
# A run stopped from outside still ends its X server and the prefixes' servers
# (persistent ones would outlive it); the wait below is where the signal lands.
trap 'kill "$ctest_pid" 2>/dev/null; wait "$ctest_pid" 2>/dev/null; zin_session_stop; exit 143' TERM INT
wait "$ctest_pid"
rc=$?
zin_session_check || rc=1
zin_session_stop
exit $rc
