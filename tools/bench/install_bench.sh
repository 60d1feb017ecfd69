#!/usr/bin/env bash
# Install benchmark: our silent install against an NSIS installer of the same
# files, under one Wine prefix with a persistent wineserver.
#
#   ZIN_BUILD=build-dir bash tools/bench/install_bench.sh [--runs N] [--rebuild]
#                                 [--kind product|small] [--cores "1 2 4"] [--over]
#
# Payload: the demo product's files (build/product/payload) plus a benchmark
# payload of mkbenchpayload.py (--kind: product, a real product's shape with
# already-compressed packs, the default; small, many small files). Three
# installers of it and one native peer:
#   full    tools/package.sh with the shipped scripts, run "/InstallSlience true"
#   unpack  the same with tools/bench/unpackonly.lua (Lua_UnCompress7z only)
#   nsis    makensis: Unicode, SetCompressor /SOLID lzma, File /r, run "/S /D=..."
#   7zz     native `7zz x -mmt1` of the archive inside our installers
# Every run is bound to the first C cores with taskset, for each C of --cores
# (default 1 2 4). One warm-up round, then N rounds (default 5), each of full,
# nsis, unpack and 7zz in turn at every core count. Every figure printed is a
# ratio against a peer measured in the same round.
# With --over every run of an installer is timed over an install of itself
# (made untimed just before): an upgrade in which every file is replaced.
# Before each run every trace of an install is removed; after it the installed
# files are compared with the payload. Each run is timed by peakrun.exe (from
# process creation to its end) with the peak working set it read; the whole
# `wine peakrun.exe ...` wall time is printed beside it. The full installs'
# step times come from the installer's log; last, one more full install runs
# under the debug API and its debug records are printed with their times.
# The statistics servers run on 127.0.0.1:8100/8101 inside a private network
# namespace when the system allows one, so nothing else on the machine sees them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
: "${ZIN_BUILD:?set ZIN_BUILD to the build folder}"
export ZIN_BUILD="$(cd "$ZIN_BUILD" && pwd)"
runs=5
rebuild=0
pkind=product
cores="1 2 4"
over=0
while (($#)); do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --rebuild) rebuild=1; shift ;;
    --kind) pkind="$2"; shift 2 ;;
    --cores) cores="$2"; shift 2 ;;
    --over) over=1; shift ;;
    -h|--help) sed -n '2,30p' "$0"; exit 0 ;;
    *) echo "install_bench: unknown option $1" >&2; exit 2 ;;
  esac
done
((runs >= 1)) || { echo "install_bench: --runs must be at least 1" >&2; exit 2; }
[[ $pkind == product || $pkind == small ]] || { echo "install_bench: --kind is product or small" >&2; exit 2; }
for ncores in $cores; do
  [[ $ncores =~ ^[1-9][0-9]*$ ]] && ((ncores <= $(nproc))) ||
    { echo "install_bench: --cores: $ncores is not a core count of this machine" >&2; exit 2; }
done

# A private network namespace with its own loopback for the servers.
if [[ -z ${ZIN_BENCH_NETNS:-} ]] && unshare -n true 2>/dev/null; then
  args=(--runs "$runs" --kind "$pkind" --cores "$cores"); ((rebuild)) && args+=(--rebuild); ((over)) && args+=(--over)
  exec unshare -n env ZIN_BENCH_NETNS=1 bash "$0" "${args[@]}"
fi
if [[ ${ZIN_BENCH_NETNS:-} == 1 ]]; then
  ip link set lo up
fi

B="$ZIN_BUILD/bench"            # D:\bench inside the prefix
cd "$ZIN_BUILD"                 # a working folder the prefix can reach (D:\)
mkdir -p "$B"
for f in "$ZIN_BUILD/product/payload/qmstat.dll" "$ZIN_BUILD/product/bin/ZelvoService.exe" \
         "$ZIN_BUILD/tests/recorder.exe" "$ZIN_BUILD/gen/scripts/global_var.lua"; do
  [[ -f $f ]] || { echo "install_bench: $f missing; build the tree first (tools/build.sh)" >&2; exit 1; }
done

# stale OUT INPUT... -> true when OUT is missing, older than an input, or --rebuild
stale() {
  local out="$1"; shift
  ((rebuild)) && return 0
  [[ -e $out ]] || return 0
  [[ -n $(find "$@" -newer "$out" -print -quit 2>/dev/null) ]]
}

# Payload: the product's files and the benchmark files.
if [[ ! -d $B/$pkind/payload ]]; then
  python3 "$root/tools/bench/mkbenchpayload.py" "$B" --kind "$pkind" >/dev/null
fi
P="$B/install_payload"
if [[ $(cat "$P.kind" 2>/dev/null) != "$pkind" ]] || stale "$P.stamp" "$ZIN_BUILD/product/payload" "$B/$pkind/payload"; then
  rm -rf "$P" && mkdir -p "$P"
  cp -a "$ZIN_BUILD/product/payload/." "$B/$pkind/payload/." "$P/"
  echo "$pkind" > "$P.kind"
  touch "$P.stamp"
fi

# The helper that times a run and reads its peak working set.
if stale "$B/peakrun.exe" "$root/tools/bench/peakrun.cpp" "$root/tests/helpers/debugrecords.h"; then
  i686-w64-mingw32-g++ -O2 -s -static -municode -I"$root/tests/helpers" -o "$B/peakrun.exe" \
    "$root/tools/bench/peakrun.cpp" -lpsapi
fi

# Our two installers (same file name as the shipped one: the name carries no tags).
package() {  # package KIND INSTALL_SCRIPT
  local out="$B/$1/ZelvoSetup.exe"
  if stale "$out" "$P.stamp" "$2" "$ZIN_BUILD/gen/scripts/global_var.lua" "$ZIN_BUILD/kit/core" \
           "$root/tools/package.sh"; then
    echo "packaging $1 ..."
    # The installer core of the build under test.
    ZIN_KIT="$ZIN_BUILD/kit" ZIN_PACKAGE_BUILD="$B/pkg" bash "$root/tools/package.sh" --payload "$P" \
      --config "$ZIN_BUILD/gen/scripts/global_var.lua" --install "$2" --stat-host 127.0.0.1 --out "$out" >/dev/null
  fi
}
package full "$root/scripts/instscript.lua"
package unpack "$root/tools/bench/unpackonly.lua"

# The NSIS peer.
N="$B/nsis"
mkdir -p "$N"
if stale "$N/NsisSetup.exe" "$P.stamp"; then
  echo "packaging nsis ..."
  cat > "$N/bench.nsi" <<EOF
Unicode true
SetCompressor /SOLID lzma
Name "Zelvo"
OutFile "$N/NsisSetup.exe"
InstallDir "\$PROGRAMFILES\\ZelvoNsis"
RequestExecutionLevel admin
Section
  SetOutPath "\$INSTDIR"
  File /r "$P/*"
SectionEnd
EOF
  makensis -V1 "$N/bench.nsi"
fi

# The prefix.
export ZIN_PREFIX_KIND=null
export WINEPREFIX="$ZIN_BUILD/wine/installbench"
source "$root/tests/wine/env.sh"
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  bash "$root/tests/wine/mkprefix.sh" "$ZIN_BUILD" null installbench >/dev/null
fi
ZIN_SOURCE="$root"
WR=(bash "$root/tests/wine/wine-run.sh")
TB="$ZIN_BUILD/tests"
# zelvo.sh wraps the test scripts' finish and reports through fail.
fail() { echo "install_bench: $*" >&2; }
finish() { :; }
source "$root/tests/install/zelvo.sh"
NSIS_DIR='C:\Program Files (x86)\ZelvoNsis'
NSIS_UNIX="$WINEPREFIX/drive_c/Program Files (x86)/ZelvoNsis"
# The installer's daily log in %TEMP% (Install_<date>.log).
log_files() { compgen -G "$WINEPREFIX/drive_c/users/$(whoami)/Temp/Install*.log" || true; }

wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
wineserver -p
wine cmd /c exit >/dev/null 2>&1
zelvo_netsh_standin
STAT_OUT="$B/reports.jsonl"
rm -f "$STAT_OUT" "$STAT_OUT".*
python3 "$root/tests/servers/statserver.py" "$STAT_OUT" --seconds 3600 &
STAT_PID=$!
cleanup() {
  touch "$STAT_OUT.stop"
  wait "$STAT_PID" 2>/dev/null || true
  zelvo_clean >/dev/null 2>&1 || true
  rm -rf "$NSIS_UNIX"
  wineserver -k 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 100); do [[ -f $STAT_OUT.ready ]] && break; sleep 0.05; done
[[ -f $STAT_OUT.ready ]] || { echo "install_bench: statistics servers did not start" >&2; exit 1; }

clean_all() {
  zelvo_clean || true
  rm -rf "$NSIS_UNIX"
  wine reg delete 'HKLM\System\CurrentControlSet\Control\Session Manager' \
    /v PendingFileRenameOperations /f >/dev/null 2>&1 || true
}

# The archive inside our installers, for the native peer.
ARC=""
for a in "$B"/pkg/publisher/payload.7z "$B"/pkg/payload/*.7z; do [[ -f $a ]] && { ARC="$a"; break; }; done
[[ -f $ARC ]] || { echo "install_bench: no payload archive in $B/pkg" >&2; exit 1; }
NATIVE_OUT="$B/native_out"

# run_one KIND CORES -> appends "KIND CORES seconds wall peak" to $RESULTS;
# fails on a bad install. The run is bound to cores 0..CORES-1.
run_one() {
  local kind="$1" n="$2" exe args check t0 t1 out cpus="0-$(($2 - 1))"
  if [[ $kind == 7zz ]]; then
    rm -rf "$NATIVE_OUT"
    t0=$(date +%s.%N)
    out="$(taskset -c "$cpus" /usr/bin/time -f '%e %M' 7zz x -mmt1 -y -bso0 -bsp0 "-o$NATIVE_OUT" "$ARC" 2>&1 >/dev/null)"
    t1=$(date +%s.%N)
    python3 "$root/tools/bench/checktree.py" "$P" "$NATIVE_OUT" >"$B/check.txt" ||
      { echo "install_bench: 7zz: extracted files differ:" >&2; cat "$B/check.txt" >&2; exit 1; }
    read -r sec kib <<<"$(tail -1 <<<"$out")"
    echo "$kind $n $sec $(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }') $((kib * 1024))" >> "$RESULTS"
    return
  fi
  case "$kind" in
    full) exe='D:\bench\full\ZelvoSetup.exe'; args=(/InstallSlience true) ;;
    unpack) exe='D:\bench\unpack\ZelvoSetup.exe'; args=(/InstallSlience true) ;;
    nsis) exe='D:\bench\nsis\NsisSetup.exe'; args=(/S "/D=$NSIS_DIR") ;;
  esac
  clean_all
  if ((over)); then
    out="$(wine "$B/peakrun.exe" "$exe" "${args[@]}" | tr -d '\r')"
    [[ $out == exit=0\ * ]] || { echo "install_bench: $kind: the install to go over failed: $out" >&2; exit 1; }
  fi
  [[ $kind == full ]] && while read -r f; do rm -f "$f"; done < <(log_files)
  t0=$(date +%s.%N)
  out="$(taskset -c "$cpus" wine "$B/peakrun.exe" "$exe" "${args[@]}" | tr -d '\r')"
  t1=$(date +%s.%N)
  if [[ $kind == full && -n ${LOGS:-} ]]; then
    full_runs=$((full_runs + 1))
    { echo "# $t0 $t1"; while read -r f; do cat "$f"; done < <(log_files); } > "$LOGS/full-$n-$full_runs.log"
  fi
  [[ $out == exit=0\ * ]] || { echo "install_bench: $kind run failed: $out" >&2; exit 1; }
  case "$kind" in
    full) check=(python3 "$root/tools/bench/checktree.py" "$P" "$PROGRAM_UNIX" --absent http.cer
                 --extra Uninst.dar0 Uninst.dar1 Uninst.rec data log) ;;
    unpack) check=(python3 "$root/tools/bench/checktree.py" "$P" "$PROGRAM_UNIX" --extra Uninst.rec) ;;
    nsis) check=(python3 "$root/tools/bench/checktree.py" "$P" "$NSIS_UNIX") ;;
  esac
  if ! "${check[@]}" >"$B/check.txt"; then
    echo "install_bench: $kind: installed files differ:" >&2; cat "$B/check.txt" >&2; exit 1
  fi
  if [[ $kind == full ]]; then
    "${WR[@]}" "$TB/svcstate.exe" ZelvoSvc | grep -q RUNNING ||
      { echo "install_bench: full: service not running" >&2; exit 1; }
  fi
  local sec peak
  sec="$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$out")"
  peak="$(sed -n 's/.*peak_working_set=\([0-9]*\).*/\1/p' <<<"$out")"
  echo "$kind $n $sec $(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }') $peak" >> "$RESULTS"
}

RESULTS="$B/results.txt"
: > "$RESULTS.warmup"
RESULTS="$B/results.txt.warmup"
for what in full nsis unpack 7zz; do run_one "$what" "${cores##* }"; done
RESULTS="$B/results.txt"
: > "$RESULTS"
LOGS="$B/logs"
rm -rf "$LOGS" && mkdir -p "$LOGS"
full_runs=0
for ((i = 1; i <= runs; i++)); do
  # (zelvo_clean's loops use the names c and k)
  for ncores in $cores; do
    for what in full nsis unpack 7zz; do run_one "$what" "$ncores"; done
  done
  echo "round $i of $runs done" >&2
done
installs=$(python3 - "$STAT_OUT" <<'PY'
import json, sys
n = 0
for line in open(sys.argv[1], encoding="utf-8"):
    e = json.loads(line)
    if e.get("kind") == "udp" and json.loads(e["body"]).get("type") == "install":
        n += 1
print(n)
PY
)

# One more full install under the debug API: its debug records with their times.
LOGS=""
rm -f "$B/profile_records.txt"
clean_all
wine "$B/peakrun.exe" --records 'D:\bench\profile_records.txt' 'D:\bench\full\ZelvoSetup.exe' \
  /InstallSlience true >/dev/null

ZIN_BENCH_OVER=$over python3 - "$RESULTS" "$B/logs" "$installs" "$runs" "$P" "$B/profile_records.txt" "$ARC" <<'PY'
import glob, os, re, statistics, sys
from datetime import datetime
res, logs, installs, runs, payload = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
records, arc = sys.argv[6], sys.argv[7]
rows = {}  # (kind, cores) -> [(seconds, wall, peak)], one per round in order
for line in open(res):
    k, c, s, w, p = line.split()
    rows.setdefault((k, int(c)), []).append((float(s), float(w), int(p)))
cores = sorted({c for _, c in rows})
def st(xs, f="%6.3f"):
    return ("median " + f + "  min " + f + "  max " + f) % (statistics.median(xs), min(xs), max(xs))
def ratio(a, b, c, col=0):
    """Pairwise ratios of kind a to kind b at c cores, round by round."""
    return [x[col] / y[col] for x, y in zip(rows[(a, c)], rows[(b, c)])]
size = sum(os.path.getsize(os.path.join(r, f)) for r, _, fs in os.walk(payload) for f in fs)
count = sum(len(fs) for _, _, fs in os.walk(payload))
print("payload: %d files, %d bytes; archive %d bytes; %d rounds after one warm-up round,"
      % (count, size, os.path.getsize(arc), runs))
print("each round: full, nsis, unpack, 7zz at %s cores (taskset)%s" % (", ".join(map(str, cores)),
      "; each installer over an install of itself" if os.environ.get("ZIN_BENCH_OVER") == "1" else ""))
print("installer sizes: full %d, unpack %d, nsis %d bytes" % tuple(
    os.path.getsize(os.path.join(os.path.dirname(res), d)) for d in
    ("full/ZelvoSetup.exe", "unpack/ZelvoSetup.exe", "nsis/NsisSetup.exe")))
print("every run's installed files matched the payload; install reports received: %d of %d"
      % (installs, (runs * len(cores) + 1) * (2 if os.environ.get("ZIN_BENCH_OVER") == "1" else 1)))
print()
print("time ratios, process start to end, pairwise per round (median, min, max):")
goals = {("unpack", "nsis"): 0.30, ("unpack", "7zz"): 0.5, ("full", "nsis"): 0.7}
for c in cores:
    print(" %d core%s" % (c, "s" if c > 1 else ""))
    for a, b, label in (("unpack", "nsis", "unpack only / NSIS      "),
                        ("unpack", "7zz", "unpack only / 7zz -mmt1 "),
                        ("full", "nsis", "full install / NSIS     "),
                        ("nsis", "7zz", "NSIS / 7zz -mmt1        ")):
        r = ratio(a, b, c)
        goal = goals.get((a, b)) if c == 4 else None
        print("   %s %s%s" % (label, st(r), "" if goal is None else "   goal <= %.2f: %s" % (
            goal, "met" if statistics.median(r) <= goal else "MISSED")))
if len(cores) > 1:
    print(" scaling against the same kind at %d core" % cores[0])
    for k, label in (("unpack", "unpack only"), ("full", "full install"), ("nsis", "NSIS"), ("7zz", "7zz -mmt1")):
        print("   %-13s %s" % (label, "   ".join("%d: %.3f" % (c, statistics.median(
            [x[0] / y[0] for x, y in zip(rows[(k, c)], rows[(k, cores[0])])])) for c in cores[1:])))
print()
print("peak working set, ratio to NSIS of the same round, and MiB of ours (goal <= 128 MiB):")
for c in cores:
    for k, label in (("unpack", "unpack only "), ("full", "full install")):
        mib = [x[2] / 2**20 for x in rows[(k, c)]]
        print("  %d core%s %s / NSIS %s   ours MiB %s%s" % (
            c, "s" if c > 1 else " ", label, st(ratio(k, "nsis", c, 2), "%6.2f"), st(mib, "%6.1f"),
            "   met" if max(mib) <= 128 else "   MISSED"))
print("  7zz -mmt1 / NSIS: %s" % st(ratio("7zz", "nsis", cores[-1], 2), "%6.2f"))

# Step times of the counted full installs, from their log lines: the time from
# each line to the next, median over the runs (lines in the same order each run).
pat = re.compile(r"^\[(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})\] \[\w+\] \[\d+\] (?:\[[^]]*\] )?(?:log:)?(.*)$")
timelines = []
for path in sorted(glob.glob(os.path.join(logs, "full-%d-*.log" % cores[-1]))):
    with open(path, encoding="utf-8", errors="replace") as f:
        head = f.readline().split()
        t0, t1 = datetime.fromtimestamp(float(head[1])), datetime.fromtimestamp(float(head[2]))
        tl = [(t0, "(process started)")]
        for line in f:
            m = pat.match(line.rstrip("\r\n"))
            if m:
                tl.append((datetime.strptime(m.group(1), "%Y-%m-%d %H:%M:%S.%f"), m.group(2)))
        tl.append((t1, "(process ended)"))
    timelines.append(tl)
same = [tl for tl in timelines if [x[1] for x in tl] == [x[1] for x in timelines[0]]] if timelines else []
if same:
    print()
    print("full install steps at %d cores, from its log (%d runs): median seconds from each line to the next" % (cores[-1], len(same)))
    for i, (_, text) in enumerate(same[0][:-1]):
        d = [(tl[i + 1][0] - tl[i][0]).total_seconds() for tl in same]
        print("  %6.3f  (min %6.3f max %6.3f)  %s" % (statistics.median(d), min(d), max(d), text[:80]))

# The profile run's debug records: the intervals of 20 ms or more.
try:
    with open(records, encoding="utf-8", errors="replace") as f:
        recs = [(float(l.split(" ", 1)[0]), l.split(" ", 1)[1].rstrip("\n") if " " in l else "")
                for l in f if l.strip()]
except OSError:
    recs = []
if recs:
    print()
    print("profile run under the debug API (slower), %d debug records, %.3f s to the last;" % (len(recs), recs[-1][0]))
    print("the records followed by 20 ms or more until the next (start time, interval, record):")
    for (t, text), (t2, _) in zip(recs, recs[1:] + [recs[-1]]):
        if t2 - t >= 0.02:
            print("  %7.3f  %6.3f  %s" % (t, t2 - t, text.replace("\\r\\n", "")[:90]))
PY
