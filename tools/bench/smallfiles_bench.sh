#!/usr/bin/env bash
# Small-files benchmark: our unpack-only installer against an NSIS installer
# (SetCompressor /SOLID lzma) of the same files, in one Wine prefix with a
# persistent wineserver, and the Win32 calls ours makes per file.
#
#   ZIN_BUILD=build-dir bash tools/bench/smallfiles_bench.sh [--runs N] [--cores C]
#       [--kinds "files2k files20k product"] [--no-calls] [--calls-only] [--rebuild]
#
# Payloads of mkbenchpayload.py: files2k (2,000 small files: JSON presets,
# translation tables, web assets, PNG icons), files20k (the same shape with
# 20,000) and product (a real product's shape). For each, in every round
# (one warm-up round, then N, default 5), bound to the first C cores with
# taskset (default 4), alternating which goes first:
#   ours    tools/package.sh with tools/bench/unpackonly.lua, "/InstallSlience true"
#   ours1   the same with ZIN_FINISH_THREADS=0 (every file finished on the calling thread)
#   nsis    makensis: Unicode, SetCompressor /SOLID lzma, File /r, "/S /D=..."
#   empty   floorfiles.exe: the payload's folders and files created empty
#   data    floorfiles.exe: the same with their bytes and time, from memory
# ours and nsis are timed by peakrun.exe (process start to end), empty and
# data by floorfiles itself (first folder to last close; the files' bytes are
# read before). Every installed tree is compared with its payload. Printed:
# ratios pairwise per round (median, min, max), and ours less the floor per file.
#
# Calls: ours runs under WINEDEBUG=+relay on three small payloads cut from
# files2k (A: 5 folders of 20 files, B: 5 of 60, C: 15 of 20); the calls its
# own code makes (return address inside the installer's image) are counted by
# function. Per file = (B - A) / 200, per folder = (C - B) / 10. The same is
# done for the NSIS installer. Beside them the fewest a file needs (create,
# write, set the time, close) and a folder needs (create it, list it once for
# links).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
: "${ZIN_BUILD:?set ZIN_BUILD to the build folder}"
export ZIN_BUILD="$(cd "$ZIN_BUILD" && pwd)"
runs=5
ncores=4
kinds="files2k files20k product"
calls=1
timing=1
rebuild=0
while (($#)); do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --cores) ncores="$2"; shift 2 ;;
    --kinds) kinds="$2"; shift 2 ;;
    --no-calls) calls=0; shift ;;
    --calls-only) timing=0; shift ;;
    --rebuild) rebuild=1; shift ;;
    -h|--help) sed -n '2,29p' "$0"; exit 0 ;;
    *) echo "smallfiles_bench: unknown option $1" >&2; exit 2 ;;
  esac
done
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "smallfiles_bench: --runs must be at least 1" >&2; exit 2; }
[[ $ncores =~ ^[1-9][0-9]*$ ]] && ((ncores <= $(nproc))) ||
  { echo "smallfiles_bench: --cores: $ncores is not a core count of this machine" >&2; exit 2; }
for k in $kinds; do
  [[ $k == files2k || $k == files20k || $k == product ]] ||
    { echo "smallfiles_bench: --kinds: unknown kind $k" >&2; exit 2; }
done
for f in "$ZIN_BUILD/gen/scripts/global_var.lua" "$ZIN_BUILD/tests/recorder.exe"; do
  [[ -f $f ]] || { echo "smallfiles_bench: $f missing; build the tree first (tools/build.sh)" >&2; exit 1; }
done

B="$ZIN_BUILD/bench"            # D:\bench inside the prefix
S="$B/smallfiles"               # D:\bench\smallfiles
cd "$ZIN_BUILD"
mkdir -p "$S"

# stale OUT INPUT... -> true when OUT is missing, older than an input, or --rebuild
stale() {
  local out="$1"; shift
  ((rebuild)) && return 0
  [[ -e $out ]] || return 0
  [[ -n $(find "$@" -newer "$out" -print -quit 2>/dev/null) ]]
}
dos() { local r="${1#"$ZIN_BUILD"/}"; echo "D:\\${r//\//\\}"; }

if stale "$B/peakrun.exe" "$root/tools/bench/peakrun.cpp" "$root/tests/helpers/debugrecords.h"; then
  i686-w64-mingw32-g++ -O2 -s -static -municode -I"$root/tests/helpers" -o "$B/peakrun.exe" \
    "$root/tools/bench/peakrun.cpp" -lpsapi
fi
if stale "$S/floorfiles.exe" "$root/tools/bench/floorfiles.cpp"; then
  i686-w64-mingw32-g++-posix -O2 -s -static -municode -o "$S/floorfiles.exe" \
    "$root/tools/bench/floorfiles.cpp"
fi

# Payloads, and per payload: its file list and bytes for floorfiles.
need=""
((timing)) && need="$kinds"
((calls)) && [[ " $need " != *" files2k "* ]] && need="$need files2k"
for k in $need; do
  if [[ ! -d $B/$k/payload ]]; then
    echo "making the $k payload ..." >&2
    python3 "$root/tools/bench/mkbenchpayload.py" "$B" --kind "$k" >/dev/null
  fi
done
# The call-count payloads: NAME FOLDERS FILES_EACH, cut from files2k.
if ((calls)); then
  python3 - "$B/files2k/payload" "$S" <<'PY'
import os, shutil, sys
src, out = sys.argv[1:3]
pool = []
for root, dirs, files in os.walk(src):
    dirs.sort()
    pool += [os.path.join(root, n) for n in sorted(files)]
for name, nf, each in (("callsA", 5, 20), ("callsB", 5, 60), ("callsC", 15, 20)):
    dst = os.path.join(out, name, "files")
    if os.path.isdir(dst):
        continue
    tmp = dst + ".tmp"
    shutil.rmtree(tmp, ignore_errors=True)
    for k in range(nf):
        d = os.path.join(tmp, "part%02d" % k)
        os.makedirs(d)
        for j in range(each):
            f = pool[(k * each + j) % len(pool)]
            shutil.copy2(f, os.path.join(d, "f%02d_%s" % (j, os.path.basename(f))))
    os.rename(tmp, dst)
PY
fi
# What each installer carries: the benchmark files (linked, not copied) and
# the demo product's main program and uninstaller, which packaging wants (the
# product kind: all of the demo product's files, as in install_bench.sh).
source_of() { [[ $1 == calls* ]] && echo "$S/$1/files" || echo "$B/$1/payload"; }
payload_of() { echo "$S/$1/payload"; }
for k in $need $( ((calls)) && echo callsA callsB callsC); do
  p="$(payload_of "$k")"
  if stale "$p.stamp" "$ZIN_BUILD/product/payload" "$(source_of "$k")"; then
    rm -rf "$p" && mkdir -p "$p"
    if [[ $k == product ]]; then
      cp -a "$ZIN_BUILD/product/payload/." "$p/"
    else
      cp -a "$ZIN_BUILD/product/payload/Zelvo.exe" "$ZIN_BUILD/product/payload/Uninstall.exe" "$p/"
    fi
    cp -al "$(source_of "$k")/." "$p/"
    touch "$p.stamp"
  fi
done

# package KIND -> our unpack-only installer and the NSIS one of KIND's payload.
package() {
  local k="$1" p out
  p="$(payload_of "$k")"
  mkdir -p "$S/$k"
  out="$S/$k/ZelvoSetup.exe"
  if stale "$out" "$p.stamp" "$root/tools/bench/unpackonly.lua" "$ZIN_BUILD/gen/scripts/global_var.lua" \
           "$root/zininstaller" "$root/utility" "$root/vybase" "$root/tools/package.sh"; then
    echo "packaging ours of $k ..." >&2
    local stat=()
    [[ -f $p/qmstat.dll ]] && stat=(--stat-host 127.0.0.1)
    ZIN_PACKAGE_BUILD="$S/pkg" bash "$root/tools/package.sh" --payload "$p" \
      --config "$ZIN_BUILD/gen/scripts/global_var.lua" --install "$root/tools/bench/unpackonly.lua" \
      "${stat[@]}" --out "$out" >/dev/null
  fi
  if stale "$S/$k/NsisSetup.exe" "$p.stamp"; then
    echo "packaging nsis of $k ..." >&2
    cat > "$S/$k/bench.nsi" <<EOF
Unicode true
SetCompressor /SOLID lzma
Name "Zelvo"
OutFile "$S/$k/NsisSetup.exe"
InstallDir "\$PROGRAMFILES\\ZelvoNsis"
RequestExecutionLevel admin
Section
  SetOutPath "\$INSTDIR"
  File /r "$p/*"
SectionEnd
EOF
    makensis -V1 "$S/$k/bench.nsi"
  fi
  if [[ $k != calls* ]] && stale "$S/$k/files.list" "$p.stamp"; then
    python3 - "$p" "$S/$k/files.list" "$S/$k/files.data" <<'PY'
import os, sys
src, lst, blob = sys.argv[1:4]
with open(lst, "w", encoding="utf-8", newline="\n") as L, open(blob, "wb") as D:
    for root, dirs, files in os.walk(src):
        dirs.sort()
        rel = os.path.relpath(root, src)
        if rel != ".":
            L.write("D %s\n" % rel.replace("/", "\\"))
        for n in sorted(files):
            with open(os.path.join(root, n), "rb") as f:
                data = f.read()
            D.write(data)
            L.write("F %d %s\n" % (len(data), os.path.normpath(os.path.join(rel, n)).replace("/", "\\")))
PY
  fi
}
all=""
((timing)) && all="$kinds"
((calls)) && all="$all callsA callsB callsC"
for k in $all; do package "$k"; done

# The prefix.
export ZIN_PREFIX_KIND=null
export WINEPREFIX="$ZIN_BUILD/wine/smallbench"
source "$root/tests/wine/env.sh"
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  bash "$root/tests/wine/mkprefix.sh" "$ZIN_BUILD" null smallbench >/dev/null
fi
OURS_UNIX="$WINEPREFIX/drive_c/Program Files (x86)/Zelvo"
NSIS_DIR='C:\Program Files (x86)\ZelvoNsis'
NSIS_UNIX="$WINEPREFIX/drive_c/Program Files (x86)/ZelvoNsis"
FLOOR_UNIX="$WINEPREFIX/drive_c/floor"
TEMP_UNIX="$WINEPREFIX/drive_c/users/$(whoami)/Temp"
clean_all() {
  rm -rf "$OURS_UNIX" "$NSIS_UNIX" "$FLOOR_UNIX"
  rm -f "$TEMP_UNIX"/Install*.log
}
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
wineserver -p
wine cmd /c exit >/dev/null 2>&1
cleanup() { clean_all; wineserver -k 2>/dev/null || true; }
trap cleanup EXIT
cpus="0-$((ncores - 1))"

# run_one KIND WHAT -> appends "KIND WHAT seconds" to $RESULTS; fails on a bad install.
run_one() {
  local k="$1" what="$2" out p
  p="$(payload_of "$k")"
  clean_all
  case "$what" in
    ours|ours1|nsis)
      # Ours commits its install record beside the files.
      local exe args=(/InstallSlience true) dst="$OURS_UNIX" finish=() extra=(--extra Uninst.rec)
      exe="$(dos "$S/$k/ZelvoSetup.exe")"
      [[ $what == ours1 ]] && finish=(ZIN_FINISH_THREADS=0)
      if [[ $what == nsis ]]; then
        exe="$(dos "$S/$k/NsisSetup.exe")"; args=(/S "/D=$NSIS_DIR"); dst="$NSIS_UNIX"; extra=()
      fi
      out="$(env "${finish[@]}" taskset -c "$cpus" wine "$B/peakrun.exe" "$exe" "${args[@]}" | tr -d '\r')"
      [[ $out == exit=0\ * ]] || { echo "smallfiles_bench: $what of $k failed: $out" >&2; exit 1; }
      python3 "$root/tools/bench/checktree.py" "$p" "$dst" "${extra[@]}" >"$S/check.txt" ||
        { echo "smallfiles_bench: $what of $k: installed files differ:" >&2; cat "$S/check.txt" >&2; exit 1; }
      ;;
    empty|data)
      local args=()
      [[ $what == data ]] && args=(--data "$(dos "$S/$k/files.data")")
      mkdir -p "$FLOOR_UNIX"
      out="$(taskset -c "$cpus" wine "$S/floorfiles.exe" "$(dos "$S/$k/files.list")" 'C:\floor' \
             "${args[@]}" | tr -d '\r')" ||
        { echo "smallfiles_bench: floorfiles ($what) of $k failed: $out" >&2; exit 1; }
      ;;
  esac
  echo "$k $what $(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$out")" >> "$RESULTS"
}

if ((timing)); then
  RESULTS="$S/results.txt.warmup"
  : > "$RESULTS"
  for k in $kinds; do for w in ours ours1 nsis empty data; do run_one "$k" "$w"; done; done
  RESULTS="$S/results.txt"
  : > "$RESULTS"
  for ((i = 1; i <= runs; i++)); do
    for k in $kinds; do
      if ((i % 2)); then order="ours nsis ours1 empty data"; else order="nsis ours data ours1 empty"; fi
      for w in $order; do run_one "$k" "$w"; done
    done
    echo "round $i of $runs done" >&2
  done
  python3 - "$RESULTS" "$B" "$runs" "$ncores" <<'PY'
import os, statistics, sys
res, bench, runs, cores = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
rows = {}
for line in open(res):
    k, w, s = line.split()
    rows.setdefault((k, w), []).append(float(s))
def st(xs, f="%6.3f"):
    return ("median " + f + "  min " + f + "  max " + f) % (statistics.median(xs), min(xs), max(xs))
goals = {"files2k": 0.8, "files20k": 0.5}
print("%d rounds after one warm-up round, %d cores (taskset), order alternating per round" % (runs, cores))
for k in dict.fromkeys(k for k, _ in rows):
    p = os.path.join(bench, "smallfiles", k, "payload")
    n = sum(len(fs) for _, _, fs in os.walk(p))
    size = sum(os.path.getsize(os.path.join(r, f)) for r, _, fs in os.walk(p) for f in fs)
    print()
    print("%s: %d files, %d bytes; every installed tree matched the payload" % (k, n, size))
    for w, label in (("ours", "ours unpack-only"), ("ours1", "ours, finishing on one thread"),
                     ("nsis", "NSIS /SOLID lzma"),
                     ("empty", "floor: empty files"), ("data", "floor: files with data")):
        print("  %-24s seconds %s" % (label, st(rows[(k, w)])))
    r = [a / b for a, b in zip(rows[(k, "ours")], rows[(k, "nsis")])]
    goal = goals.get(k)
    print("  ours / NSIS              %s%s" % (st(r), "" if goal is None else "   goal <= %.2f: %s" % (
        goal, "met" if statistics.median(r) <= goal else "MISSED")))
    print("  ours1 / NSIS             %s" % st([a / b for a, b in zip(rows[(k, "ours1")], rows[(k, "nsis")])]))
    print("  ours / ours1             %s" % st([a / b for a, b in zip(rows[(k, "ours")], rows[(k, "ours1")])]))
    for w in ("empty", "data"):
        print("  ours / floor (%-5s)     %s" % (w, st([a / b for a, b in zip(rows[(k, "ours")], rows[(k, w)])])))
    print("  NSIS / floor (empty)     %s" % st([a / b for a, b in zip(rows[(k, "nsis")], rows[(k, "empty")])]))
    print("  ms per file: ours %.3f, ours1 %.3f, NSIS %.3f, empty %.3f, data %.3f" % tuple(
        1000 * statistics.median(rows[(k, w)]) / n for w in ("ours", "ours1", "nsis", "empty", "data")))
PY
fi

if ((calls)); then
  # The calls of one run under the relay trace, by function, from the code
  # of the installer's own image (return address inside it).
  count_calls() {  # count_calls EXE_UNIX TRACE OUT
    python3 - "$1" "$2" "$3" <<'PY'
import collections, re, struct, sys
exe, trace, out = sys.argv[1:4]
with open(exe, "rb") as f:
    pe = f.read(4096)
off = struct.unpack_from("<I", pe, 0x3C)[0]
opt = off + 24
base = struct.unpack_from("<I", pe, opt + 28)[0]
size = struct.unpack_from("<I", pe, opt + 56)[0]
call = re.compile(r"^[0-9a-f]+:Call ([\w.]+)\(.*\) ret=([0-9a-f]+)$")
n = collections.Counter()
with open(trace, encoding="latin-1") as f:
    for line in f:
        m = call.match(line.rstrip("\n"))
        if m and base <= int(m.group(2), 16) < base + size:
            n[m.group(1)] += 1
with open(out, "w") as f:
    for name, c in sorted(n.items()):
        f.write("%s %d\n" % (name, c))
PY
  }
  for k in callsA callsB callsC; do
    for what in ours nsis; do
      clean_all
      if [[ $what == ours ]]; then
        exe="$S/$k/ZelvoSetup.exe"; args=(/InstallSlience true)
      else
        exe="$S/$k/NsisSetup.exe"; args=(/S "/D=$NSIS_DIR")
      fi
      WINEDEBUG=+relay taskset -c "$cpus" wine "$exe" "${args[@]}" 2>"$S/relay.txt" >/dev/null || true
      count_calls "$exe" "$S/relay.txt" "$S/$k.$what.calls"
    done
  done
  rm -f "$S/relay.txt"
  python3 - "$S" <<'PY'
import sys
s = sys.argv[1]
def load(k, w):
    d = {}
    for line in open("%s/%s.%s.calls" % (s, k, w)):
        name, c = line.split()
        d[name] = int(c)
    return d
print()
print("Win32 calls from the installer's own code (relay trace; per file = (B - A) / 200,")
print("per folder = (C - B) / 10; A: 5 folders of 20 files, B: 5 of 60, C: 15 of 20)")
for w, label in (("ours", "ours"), ("nsis", "NSIS")):
    a, b, c = load("callsA", w), load("callsB", w), load("callsC", w)
    names = sorted(set(a) | set(b) | set(c))
    pf = {n: (b.get(n, 0) - a.get(n, 0)) / 200 for n in names}
    pd = {n: (c.get(n, 0) - b.get(n, 0)) / 10 for n in names}
    crt = [n for n in names if n.lower().startswith("msvcrt.")]
    def part(d, keep):
        return sum(v for n, v in d.items() if (n in crt) == keep)
    print("  %s: %.2f system calls per file (%.2f more of the C runtime), %.2f per folder (%.2f);"
          " whole run of B: %d" % (label, part(pf, False), part(pf, True), part(pd, False),
                                   part(pd, True), sum(b.values())))
    for n in names:
        if abs(pf[n]) >= 0.05 or abs(pd[n]) >= 0.05:
            print("    %-44s per file %6.2f   per folder %6.2f" % (n, pf[n], pd[n]))
print("  fewest: per file 4 (CreateFileW, WriteFile, SetFileInformationByHandle, CloseHandle),")
print("          per folder 2 (CreateDirectoryW, one listing for links: FindFirstFileExW + FindNextFileW ...)")
PY
fi
