#!/usr/bin/env bash
# Runs one fuzz target over its corpus (seeds and kept regression inputs,
# which run first) and fails on any finding.
#   run.sh BINARY CORPUS_DIR WORK_DIR SECONDS          random seed, bounded time (tools/fuzz.sh)
#   run.sh BINARY CORPUS_DIR WORK_DIR --runs N --seed S  fixed seed and run count (CTest): the
#       same inputs on every machine and every run, so a finding belongs to the commit under test
# Prints one line: target, run length, executions, execs/s, cov, ft.
set -uo pipefail
bin=$1 corpus=$2 work=$3
shift 3
limit=() label="" pre=()
case "${1:-}" in
  --runs)
    [[ ${2:-} =~ ^[0-9]+$ && ${3:-} == --seed && ${4:-} =~ ^[1-9][0-9]*$ ]] ||
      { echo "run.sh: --runs N --seed S (S > 0; 0 would pick a random seed)" >&2; exit 2; }
    limit=(-runs="$2" -seed="$4" -reload=0); label="$2 runs, seed $4"
    # Address layout feeds the coverage of pointer-keyed containers: without
    # randomisation a seed gives the same inputs every time.
    setarch "$(uname -m)" -R true 2>/dev/null && pre=(setarch "$(uname -m)" -R) ;;
  [0-9]*) limit=(-max_total_time="$1"); label="$1 s" ;;
  *) echo "run.sh: SECONDS or --runs N --seed S expected" >&2; exit 2 ;;
esac
[[ -x $bin ]] || { echo "run.sh: no fuzz target $bin (its build failed?)" >&2; exit 1; }
[[ -d $corpus ]] || { echo "run.sh: no corpus $corpus" >&2; exit 1; }
name=$(basename "$bin")
rm -rf "$work"
mkdir -p "$work/new" "$work/artifacts"
opts=("${limit[@]}" -timeout=25 -rss_limit_mb=2048 -max_len=8192
      -print_final_stats=1 -artifact_prefix="$work/artifacts/")
[ -f "$corpus.dict" ] && opts+=(-dict="$corpus.dict")
"${pre[@]}" "$bin" "${opts[@]}" "$work/new" "$corpus" >"$work/log" 2>&1
rc=$?
execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/log" | tail -1)
cov=$(grep -o 'cov: [0-9]*' "$work/log" | tail -1 | cut -d' ' -f2)
ft=$(grep -o 'ft: [0-9]*' "$work/log" | tail -1 | cut -d' ' -f2)
printf '%-18s %-20s  execs %10s  execs/s %7s  cov %5s  ft %6s\n' \
  "$name" "$label" "${execs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}"
if [ $rc -ne 0 ] || ls "$work/artifacts/"* >/dev/null 2>&1; then
  echo "FINDING in $name (exit $rc); log $work/log" >&2
  grep -E -A30 'ERROR: |runtime error|property failed|Deadly signal|timeout' "$work/log" | head -60 >&2
  ls -l "$work/artifacts/" >&2
  exit 1
fi
# A run that never reached the executions (a corpus that failed to load, say) found nothing.
[[ -n $execs && $execs -gt 0 ]] || { echo "run.sh: $name ran no inputs; log $work/log" >&2; exit 1; }
exit 0
