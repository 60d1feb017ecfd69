#!/usr/bin/env bash
# Install benchmark: our silent install against an NSIS installer of the same
# files, under one Wine prefix with a persistent wineserver.
#
#   ZIN_BUILD=build-dir bash tools/bench/install_bench.sh [--runs N] [--rebuild]
#
# Payload: the demo product's files (build/product/payload) plus the extraction
# benchmark payload (mkbenchpayload.py). Three installers of it:
#   full    tools/package.sh with the shipped scripts, run "/InstallSlience true"
#   unpack  the same with tools/bench/unpackonly.lua (Lua_UnCompress7z only)
#   nsis    makensis: Unicode, SetCompressor /SOLID lzma, File /r, run "/S /D=..."
# One warm-up round, then N rounds (default 5) of full, nsis, unpack in turn.
# Before each run every trace of an install is removed; after it the installed
# files are compared with the payload. Each run is timed by peakrun.exe (from
# process creation to its end) with the peak working set it read; the whole
# `wine peakrun.exe ...` wall time is printed beside it. Last, one more full
# install prints its steps' times from the installer's log.
# The statistics servers run on 127.0.0.1:8100/8101 inside a private network
# namespace when the system allows one, so nothing else on the machine sees them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
: "${ZIN_BUILD:?set ZIN_BUILD to the build folder}"
export ZIN_BUILD="$(cd "$ZIN_BUILD" && pwd)"
runs=5
rebuild=0
while (($#)); do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --rebuild) rebuild=1; shift ;;
    -h|--help) sed -n '2,20p' "$0"; exit 0 ;;
    *) echo "install_bench: unknown option $1" >&2; exit 2 ;;
  esac
done
((runs >= 1)) || { echo "install_bench: --runs must be at least 1" >&2; exit 2; }

# A private network namespace with its own loopback for the servers.
if [[ -z ${ZIN_BENCH_NETNS:-} ]] && unshare -n true 2>/dev/null; then
  args=(--runs "$runs"); ((rebuild)) && args+=(--rebuild)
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
if [[ ! -d $B/payload ]]; then
  python3 "$root/tools/bench/mkbenchpayload.py" "$B" >/dev/null
fi
P="$B/install_payload"
if stale "$P.stamp" "$ZIN_BUILD/product/payload" "$B/payload"; then
  rm -rf "$P" && mkdir -p "$P"
  cp -a "$ZIN_BUILD/product/payload/." "$B/payload/." "$P/"
  touch "$P.stamp"
fi

# The helper that times a run and reads its peak working set.
if stale "$B/peakrun.exe" "$root/tools/bench/peakrun.cpp"; then
  i686-w64-mingw32-g++ -O2 -s -static -municode -o "$B/peakrun.exe" \
    "$root/tools/bench/peakrun.cpp" -lpsapi
fi

# Our two installers (same file name as the shipped one: the name carries no tags).
package() {  # package KIND INSTALL_SCRIPT
  local out="$B/$1/ZelvoSetup.exe"
  if stale "$out" "$P.stamp" "$2" "$ZIN_BUILD/gen/scripts/global_var.lua" "$root/zininstaller" \
           "$root/utility" "$root/vybase" "$root/tools/package.sh"; then
    echo "packaging $1 ..."
    ZIN_PACKAGE_BUILD="$B/pkg" bash "$root/tools/package.sh" --payload "$P" \
      --config "$ZIN_BUILD/gen/scripts/global_var.lua" --install "$2" --out "$out" >/dev/null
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

# run_one KIND -> appends "KIND seconds wall peak" to $B/results.txt; fails on a bad install
run_one() {
  local kind="$1" exe args check t0 t1 out
  case "$kind" in
    full) exe='D:\bench\full\ZelvoSetup.exe'; args=(/InstallSlience true) ;;
    unpack) exe='D:\bench\unpack\ZelvoSetup.exe'; args=(/InstallSlience true) ;;
    nsis) exe='D:\bench\nsis\NsisSetup.exe'; args=(/S "/D=$NSIS_DIR") ;;
  esac
  clean_all
  t0=$(date +%s.%N)
  out="$(wine "$B/peakrun.exe" "$exe" "${args[@]}" | tr -d '\r')"
  t1=$(date +%s.%N)
  [[ $out == exit=0\ * ]] || { echo "install_bench: $kind run failed: $out" >&2; exit 1; }
  case "$kind" in
    full) check=(python3 "$root/tools/bench/checktree.py" "$P" "$PROGRAM_UNIX" --absent http.cer
                 --extra Uninst.dar0 Uninst.dar1 data log) ;;
    unpack) check=(python3 "$root/tools/bench/checktree.py" "$P" "$PROGRAM_UNIX") ;;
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
  echo "$kind $sec $(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }') $peak" >> "$RESULTS"
}

RESULTS="$B/results.txt"
: > "$RESULTS.warmup"
RESULTS="$B/results.txt.warmup"
for k in full nsis unpack; do run_one "$k"; done
RESULTS="$B/results.txt"
: > "$RESULTS"
for ((i = 1; i <= runs; i++)); do
  for k in full nsis unpack; do run_one "$k"; done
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

# One more full install for its step times.
clean_all
while read -r f; do rm -f "$f"; done < <(log_files)
t_start=$(date +%s.%N)
wine "$B/peakrun.exe" 'D:\bench\full\ZelvoSetup.exe' /InstallSlience true >/dev/null
t_end=$(date +%s.%N)
: > "$B/full_install.log"
while read -r f; do cat "$f" >> "$B/full_install.log"; done < <(log_files)

python3 - "$RESULTS" "$B/full_install.log" "$installs" "$runs" "$P" "$t_start" "$t_end" <<'PY'
import os, re, statistics, sys
from datetime import datetime
res, log, installs, runs, payload = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
t_start, t_end = datetime.fromtimestamp(float(sys.argv[6])), datetime.fromtimestamp(float(sys.argv[7]))
rows = {"full": [], "nsis": [], "unpack": []}
for line in open(res):
    k, s, w, p = line.split()
    rows[k].append((float(s), float(w), int(p)))
def st(xs, f="%7.3f"):
    return ("median " + f + "  min " + f + "  max " + f) % (statistics.median(xs), min(xs), max(xs))
size = sum(os.path.getsize(os.path.join(r, f)) for r, _, fs in os.walk(payload) for f in fs)
count = sum(len(fs) for _, _, fs in os.walk(payload))
print("payload: %d files, %d bytes; %d rounds after one warm-up round (full, nsis, unpack in turn)"
      % (count, size, runs))
print("installer sizes: full %d, unpack %d, nsis %d bytes" % tuple(
    os.path.getsize(os.path.join(os.path.dirname(res), d)) for d in
    ("full/ZelvoSetup.exe", "unpack/ZelvoSetup.exe", "nsis/NsisSetup.exe")))
print("every run's installed files matched the payload; install reports received: %d of %d"
      % (installs, runs + 1))
print()
print("seconds (process start to end)")
for k, label in (("full", "ours, full install "), ("unpack", "ours, unpack only  "), ("nsis", "NSIS               ")):
    print("  %s %s" % (label, st([r[0] for r in rows[k]])))
print("seconds (whole `wine peakrun.exe ...`)")
for k, label in (("full", "ours, full install "), ("unpack", "ours, unpack only  "), ("nsis", "NSIS               ")):
    print("  %s %s" % (label, st([r[1] for r in rows[k]])))
print()
for k, label, target in (("full", "full install / NSIS", 0.9), ("unpack", "unpack only / NSIS ", 0.55)):
    ratios = [a[0] / b[0] for a, b in zip(rows[k], rows["nsis"])]
    m = statistics.median(ratios)
    print("ratio %s (pairwise): %s   target <= %.2f: %s" % (label, st(ratios), target,
          "met" if m <= target else "MISSED"))
print()
print("peak working set MiB")
for k, label in (("full", "ours, full install "), ("unpack", "ours, unpack only  "), ("nsis", "NSIS               ")):
    print("  %s %s" % (label, st([r[2] / 2**20 for r in rows[k]], "%7.1f")))

# Step times of the extra full install, from its log lines.
pat = re.compile(r"^\[(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})\] \[\w+\] \[\d+\] (.*)$")
lines = []
try:
    with open(log, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = pat.match(line.rstrip("\r\n"))
            if m:
                lines.append((datetime.strptime(m.group(1), "%Y-%m-%d %H:%M:%S.%f"), m.group(2)))
except OSError:
    pass
if lines:
    lines = [(t_start, "(wine peakrun.exe started)")] + lines + [(t_end, "(wine peakrun.exe ended)")]
    print()
    print("one more full install, its log lines (time since start; seconds until the next line):")
    for (t, text), (t2, _) in zip(lines, lines[1:] + [lines[-1]]):
        text = re.sub(r"^\[hostapi_log\.cpp Lua_Logout: \d+\] log:", "", text)
        print("  %7.3f  %6.3f  %s" % ((t - t_start).total_seconds(), (t2 - t).total_seconds(), text[:90]))
PY
