#!/usr/bin/env bash
# Fault injection against the demo's upgrade fixtures in a throwaway prefix
# of its own (tools/bench/faultinject.py says what it does and prints):
#   ZIN_BUILD=build bash tools/bench/faultinject.sh [--kills 20] [--fills 5] [--scenarios ...]
# Runs after tools/test.sh has built the fixtures (it makes the prefix from
# the session's own steps). As root it takes a mount namespace of its own for
# the disk-full trials.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
: "${ZIN_BUILD:?set ZIN_BUILD to the build folder}"
export ZIN_BUILD="$(cd "$ZIN_BUILD" && pwd)" ZIN_SOURCE="$root"
if [[ -z ${ZIN_FAULT_NS:-} ]] && unshare -m true 2>/dev/null; then
  exec unshare -m env ZIN_FAULT_NS=1 bash "${BASH_SOURCE[0]}" "$@"
fi
[[ -f $ZIN_BUILD/tests/install/ZelvoSetupNext.exe ]] || { echo "faultinject: build the tests first (tools/test.sh -N)" >&2; exit 2; }
export HARDEN_PREFIX=faultinject
source "$root/tests/harden/lib.sh"
harden_prefix
python3 "$root/tools/bench/faultinject.py" "$@"
rc=$?
harden_stop
exit $rc
