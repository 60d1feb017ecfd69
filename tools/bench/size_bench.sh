#!/usr/bin/env bash
# Fixed cost of an installer: its size minus the compressed size of the
# publisher's own files, the uninstaller included, part by part, beside
# makensis packaging the same files with an uninstaller, in one run.
#
#   ZIN_BUILD=build bash tools/bench/size_bench.sh [--before TREE [--before-kit KIT]]
#
# The product: a small program (about 100 KB, a Windows program of the
# machine's Wine) as the main program, a text file and an already-compressed
# picture. It is packaged with tools/package.sh of this tree and the kit of
# $ZIN_BUILD (default skin and icon, the demo configuration of $ZIN_BUILD) and,
# with --before, with the tools/package.sh of another checkout TREE (an older
# commit: git worktree add) and its kit KIT (the kit folder of a build of TREE;
# an older packaging that builds its own core needs none), so both columns come
# from the same files. "publisher's files" is our payload
# archive of those files alone; the uninstaller's share is what our payload
# adds to it. Every figure is in bytes; the last lines are ratios against
# NSIS's fixed cost of the same run and against Inno Setup's 1.73 MiB (an
# installer of an empty product with its uninstaller, a published figure).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
: "${ZIN_BUILD:?set ZIN_BUILD to the build folder}"
ZIN_BUILD="$(cd "$ZIN_BUILD" && pwd)"
before="" before_kit=""
while (($#)); do
  case "$1" in
    --before) before="$(cd "$2" && pwd)"; shift 2 ;;
    --before-kit) before_kit="$(cd "$2" && pwd)"; shift 2 ;;
    -h|--help) sed -n '2,20p' "$0"; exit 0 ;;
    *) echo "size_bench: unknown option $1" >&2; exit 2 ;;
  esac
done
cfg="$ZIN_BUILD/gen/scripts/global_var.lua"
[[ -f $cfg ]] || { echo "size_bench: $cfg missing: run tools/build.sh" >&2; exit 2; }
[[ -z $before || -f $before/tools/package.sh ]] || { echo "size_bench: no tools/package.sh in $before" >&2; exit 2; }
command -v makensis >/dev/null || { echo "size_bench: makensis missing (Debian package nsis)" >&2; exit 2; }

B="$ZIN_BUILD/bench/size"
rm -rf "$B/payload" "$B/out" && mkdir -p "$B/payload" "$B/out"
main="$(sed -n 's/^[ \t]*global_main_app_name[ \t]*=[ \t]*"\(.*\)".*/\1/p' "$cfg" | head -1)"
prog=""
for p in /usr/lib/i386-linux-gnu/wine/i386-windows/clock.exe /usr/lib/wine/i386-windows/clock.exe \
         "$ZIN_BUILD/tests/prodcheck64.exe"; do
  [[ -f $p ]] && { prog="$p"; break; }
done
[[ -n $prog ]] || { echo "size_bench: no small Windows program found" >&2; exit 2; }
cp "$prog" "$B/payload/$main"
cp "$root/README.md" "$B/payload/readme.txt"
pic="$(find "$ZIN_BUILD/skin" -name 'InstallBk0@200.png' | head -1)"
[[ -n $pic ]] || { echo "size_bench: no skin picture in $ZIN_BUILD/skin" >&2; exit 2; }
cp "$pic" "$B/payload/picture.png"
touch -d "2026-01-01 00:00:00 UTC" "$B/payload"/*
echo "product: $(basename "$prog") as $main ($(stat -c %s "$prog") bytes), readme.txt, picture.png"

# The publisher's files alone, as our payload archive stores them.
python3 "$root/tools/mkpayload.py" "$B/payload" "$B/out/publisher.7z" >/dev/null
publisher=$(stat -c %s "$B/out/publisher.7z")

package() {  # package TREE KIT OUT
  local tree="$1" kit="$2" out="$3" name
  name="$(basename "$out" .exe)"
  ZIN_KIT="$kit" ZIN_PACKAGE_BUILD="$B/pkg-$name" bash "$tree/tools/package.sh" --payload "$B/payload" \
    --config "$cfg" --out "$out" >"$B/out/$name.log" 2>&1 ||
    { echo "size_bench: packaging with $tree failed (log: $B/out/$name.log)" >&2; exit 1; }
}
package "$root" "$ZIN_BUILD/kit" "$B/out/after.exe"
[[ -n $before ]] && package "$before" "${before_kit:-$before/build/kit}" "$B/out/before.exe"

cat > "$B/out/nsis.nsi" <<NSI
Unicode true
SetCompressor /SOLID lzma
Name "Zelvo"
OutFile "$B/out/nsis.exe"
InstallDir "\$PROGRAMFILES\\Zelvo"
RequestExecutionLevel admin
Section
  SetOutPath "\$INSTDIR"
  File /r "$B/payload/*"
  WriteUninstaller "\$INSTDIR\\Uninstall.exe"
SectionEnd
Section "Uninstall"
  RMDir /r "\$INSTDIR"
SectionEnd
NSI
makensis -V1 "$B/out/nsis.nsi" >/dev/null

python3 - "$root/tools/bench" "$publisher" "$B/out/nsis.exe" "$B/out/after.exe" \
  ${before:+"$B/out/before.exe"} <<'PY'
import os, subprocess, sys, tempfile
sys.path.insert(0, sys.argv[1])
import peparts

publisher = int(sys.argv[2])
nsis = os.path.getsize(sys.argv[3])
files = sys.argv[4:]
cols = ["after"] + (["before"] if len(files) > 1 else [])


def payload_bytes(exe):
    """The _7Z resource of an installer, its first two bytes put back."""
    b = open(exe, "rb").read()
    _, secs, dirs = peparts.sections(b)
    for name, va, vsize, off, size in secs:
        if va <= dirs[2][0] < va + max(vsize, size):
            base = off + dirs[2][0] - va
            found = []

            def walk(d, depth, tname):
                p = base + d
                n = peparts.u16(b, p + 12) + peparts.u16(b, p + 14)
                for i in range(n):
                    ident, child = peparts.u32(b, p + 16 + 8 * i), peparts.u32(b, p + 20 + 8 * i)
                    t = tname
                    if depth == 0 and ident & 0x80000000:
                        q = base + (ident & 0x7FFFFFFF)
                        t = b[q + 2:q + 2 + 2 * peparts.u16(b, q)].decode("utf-16-le")
                    if child & 0x80000000:
                        walk(child & 0x7FFFFFFF, depth + 1, t)
                    elif t == "_7Z":
                        rva, sz = peparts.u32(b, base + child), peparts.u32(b, base + child + 4)
                        found.append(b[off + rva - va:off + rva - va + sz])
            walk(0, 0, None)
            if found:
                d = bytearray(found[0])
                d[0], d[1] = d[1], d[0]
                return bytes(d)
    sys.exit(f"size_bench: no payload in {exe}")


rows = {}
for col, exe in zip(cols, files):
    p = peparts.parts(exe)
    r = {}
    code = 0
    for k, v in p.items():
        if k in ("file",) or ":" in k:
            continue
        if k == ".rsrc":
            continue
        code += v
    r["program (headers, code, data, relocations)"] = code
    for k, v in p.items():
        if k.startswith(".rsrc:"):
            t = k.split(":", 1)[1]
            r["resource " + t] = v
    pay = r.pop("resource _7Z", 0)
    r["payload: the publisher's files"] = publisher
    r["payload: the uninstaller and archive headers"] = pay - publisher
    with tempfile.TemporaryDirectory() as d:
        a = os.path.join(d, "p.7z")
        open(a, "wb").write(payload_bytes(exe))
        subprocess.run(["7zz", "e", "-y", "-o" + d, a, "Uninstall.exe"], check=True,
                       stdout=subprocess.DEVNULL)
        u = os.path.join(d, "Uninstall.exe")
        r["(the uninstaller unpacked)"] = os.path.getsize(u) if os.path.exists(u) else 0
    r["installer file"] = p["file"]
    r["fixed cost (file - publisher's files)"] = p["file"] - publisher
    rows[col] = r

names = []
for col in cols:
    for k in rows[col]:
        if k not in names:
            names.append(k)
print("%-46s" % "part (bytes)" + "".join("%12s" % c for c in cols) + ("%12s" % "change" if len(cols) > 1 else ""))
for k in names:
    vals = [rows[c].get(k, 0) for c in cols]
    line = "%-46s" % k + "".join("%12d" % v for v in vals)
    if len(cols) > 1:
        line += "%+12d" % (vals[0] - vals[1])
    print(line)
inno = 1.73 * 1024 * 1024
nfix = nsis - publisher
print("NSIS of the same files with its uninstaller: %d bytes, fixed cost %d" % (nsis, nfix))
for c in cols:
    f = rows[c]["fixed cost (file - publisher's files)"]
    print("%-7s fixed cost %.2f MiB: %.2f x NSIS's, %.2f x Inno Setup's 1.73 MiB (goal below 1.00)"
          % (c, f / 1048576, f / nfix, f / inno))
PY
