#!/usr/bin/env bash
# Builds everything and runs the whole test suite under Wine (CTest).
#   tools/test.sh [CTEST ARGS...]
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZIN_BUILD_DIR:-$root/build}"
bash "$root/tools/build.sh" || exit 1
export ZIN_BUILD="$build"
# shellcheck source=../tests/wine/session.sh
source "$root/tests/wine/session.sh"
zin_session_start || exit 1
ctest --test-dir "$build" --output-on-failure -j "$(( $(nproc) > 8 ? 8 : $(nproc) ))" "$@"
rc=$?
zin_session_stop
exit $rc
