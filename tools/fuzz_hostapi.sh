#!/usr/bin/env bash
# Runs the host API argument fuzzer longer than the test suite does:
#   tools/fuzz_hostapi.sh [FIRST_SEED] [SEEDS] [CALLS_PER_SEED]
# in a throwaway prefix of its own (build/wine/harden-long); prints calls,
# dialog boxes answered and findings. Replay one seed with
#   ZIN_BUILD=... ZIN_SOURCE=... bash tests/harden/fuzz.sh SEED CALLS
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export ZIN_BUILD="${ZIN_BUILD:-${ZIN_BUILD_DIR:-$root/build}}" ZIN_SOURCE="$root"
export HARDEN_PREFIX="${HARDEN_PREFIX:-harden-long}"
first=${1:-100} seeds=${2:-10} calls=${3:-5000}
args=()
for ((s = first; s < first + seeds; s++)); do args+=("$s" "$calls"); done
start=$(date +%s)
bash "$root/tests/harden/fuzz.sh" "${args[@]}"
rc=$?
echo "fuzz_hostapi: seeds $first..$((first + seeds - 1)), $((seeds * calls)) calls in $(( $(date +%s) - start )) s, exit $rc"
exit $rc
