#!/usr/bin/env bash
# Builds the native fuzz targets (host clang, ASan + UBSan) and runs each for
# SECONDS (default 120) over its corpus, printing executions per second and
# libFuzzer's coverage figures (cov: edges, ft: features) per target.
#   tools/fuzz.sh [SECONDS] [TARGET...]
# ZIN_FUZZ_JOBS=N runs N targets at a time (default 1).
# New inputs and any crash land in $ZIN_FUZZ_BUILD/work/<target>/; a crash
# input goes into tests/fuzz/corpus/<target>/ once its cause is fixed.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZIN_FUZZ_BUILD:-$root/build-fuzz-native}"
secs="${1:-120}"
shift || true
cc=$(command -v clang-14 || command -v clang) cxx=$(command -v clang++-14 || command -v clang++)
[ -n "$cc" ] && [ -n "$cxx" ] || { echo "host clang not found (tools/setup.sh)" >&2; exit 1; }
cmake -S "$root/tests/fuzz" -B "$build" -G Ninja -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null &&
  cmake --build "$build" -j "$(nproc)" >/dev/null || { echo "fuzz build failed" >&2; exit 1; }
if [ $# -eq 0 ]; then
  set -- $(sed -n 's/^set(ZIN_FUZZ_TARGETS //; s/^    //; s/)$//; /^#/d; p' "$root/tests/fuzz/targets.cmake")
fi
jobs="${ZIN_FUZZ_JOBS:-1}"
mkdir -p "$build/work"
running=0
for t in "$@"; do
  ( bash "$root/tests/fuzz/run.sh" "$build/fuzz_$t" "$root/tests/fuzz/corpus/$t" "$build/work/$t" "$secs" \
      >"$build/work/$t.out" 2>&1; echo $? >"$build/work/$t.rc" ) &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
done
wait
failed=0
for t in "$@"; do
  cat "$build/work/$t.out"
  [ "$(cat "$build/work/$t.rc")" = 0 ] || failed=1
done
exit $failed
