#!/usr/bin/env bash
# Runs one fuzz target for a bounded time over its corpus (seeds and kept
# regression inputs, which run first) and fails on any finding.
#   run.sh BINARY CORPUS_DIR WORK_DIR SECONDS
# Prints one line: target, run length, executions, execs/s, cov, ft.
set -uo pipefail
bin=$1 corpus=$2 work=$3 secs=$4
name=$(basename "$bin")
rm -rf "$work"
mkdir -p "$work/new" "$work/artifacts"
opts=(-max_total_time="$secs" -timeout=25 -rss_limit_mb=2048 -max_len=8192
      -print_final_stats=1 -artifact_prefix="$work/artifacts/")
[ -f "$corpus.dict" ] && opts+=(-dict="$corpus.dict")
"$bin" "${opts[@]}" "$work/new" "$corpus" >"$work/log" 2>&1
rc=$?
execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/log" | tail -1)
cov=$(grep -o 'cov: [0-9]*' "$work/log" | tail -1 | cut -d' ' -f2)
ft=$(grep -o 'ft: [0-9]*' "$work/log" | tail -1 | cut -d' ' -f2)
printf '%-18s %4ss  execs %10s  execs/s %7s  cov %5s  ft %6s\n' \
  "$name" "$secs" "${execs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}"
if [ $rc -ne 0 ] || ls "$work/artifacts/"* >/dev/null 2>&1; then
  echo "FINDING in $name (exit $rc); log $work/log" >&2
  grep -E -A30 'ERROR: |runtime error|property failed|Deadly signal|timeout' "$work/log" | head -60 >&2
  ls -l "$work/artifacts/" >&2
  exit 1
fi
exit 0
