#!/usr/bin/env python3
"""The resource-section writer (tools/peres.py) on real PE files of the build.

resources.py BUILD SOURCE SCRATCH: prints one "ok"/"FAIL" line a case; exit 1 on a failure.
"""
import hashlib
import os
import random
import shutil
import struct
import subprocess
import sys

B, S, OUT = sys.argv[1:4]
sys.path.insert(0, os.path.join(S, "tools"))
import peres  # noqa: E402

failures = 0


def check(ok, what):
    global failures
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures += 1


def read(p):
    with open(p, "rb") as f:
        return f.read()


def slow_checksum(data, field):
    # The documented loop: 16-bit words with the carry folded in at each step.
    s = 0
    b = bytes(data[:field]) + b"\0\0\0\0" + bytes(data[field + 4:])
    if len(b) % 2:
        b += b"\0"
    for (w,) in struct.iter_unpack("<H", b):
        s += w
        s = (s & 0xFFFF) + (s >> 16)
    return (s + len(data)) & 0xFFFFFFFF


def headers_consistent(data):
    pe = peres.PE(data)
    last = max(pe.sections, key=lambda s: s["va"])
    size_of_image = struct.unpack_from("<I", data, pe.opt + 56)[0]
    rva, size = pe.directory(2)
    cks = struct.unpack_from("<I", data, pe.opt + 64)[0]
    return (last["name"] == b".rsrc" and rva == last["va"] and size == last["vsize"] and
            size_of_image == peres.align(last["va"] + last["vsize"], pe.sec_align) and
            last["rptr"] % pe.file_align == 0 and cks == slow_checksum(data, pe.opt + 64))


core = os.path.join(B, "kit", "core", "Setup.exe")
ucore = os.path.join(B, "kit", "core", "Uninstall.exe")
blob = bytes(random.Random(7).randrange(256) for _ in range(70001))
entries = [("LUA", "GLOBAL_VAR.LUAC", peres.LANG, b"chunk"), ("ZIP", 249, peres.LANG, blob),
           ("_7Z", "APP.7Z", peres.LANG, b"\0" * 3), (10, "PRODUCTKEY", peres.LANG, "SOFTWARE\\Ä".encode()),
           (10, 5, peres.LANG, b""), (24, 1, peres.LANG, b"<assembly/>")]

# Written resources read back as given, on both cores (page-aligned and not),
# with consistent headers; the same input gives the same bytes.
for name, path in (("installer core", core), ("uninstaller core", ucore)):
    src = read(path)
    out = peres.write_resources(src, entries)
    back = sorted(repr(e) for e in peres.PE(out).resources())
    check(back == sorted(repr(e) for e in entries), name + ": resources read back as written")
    check(headers_consistent(out), name + ": section last, image size, directory and checksum fixed")
    check(out[:peres.PE(src).raw_end()] != src[:peres.PE(src).raw_end()] and
          peres.write_resources(src, entries) == out, name + ": deterministic")
    # Written again onto its own output: the section is replaced, others kept.
    again = peres.write_resources(out, [("LUA", "GLOBAL_VAR.LUAC", peres.LANG, b"other")])
    got = {(t, n): d for t, n, _, d in peres.PE(again).resources()}
    check(got[("LUA", "GLOBAL_VAR.LUAC")] == b"other" and got[("ZIP", 249)] == blob and
          len(peres.PE(again).sections) == len(peres.PE(out).sections) and headers_consistent(again),
          name + ": written twice, one resource section, the others kept")
    # The string table of long section names moves behind the new section.
    o = os.path.join(OUT, os.path.basename(path))
    with open(o, "wb") as f:
        f.write(out)
    want = subprocess.run(["i686-w64-mingw32-objdump", "-h", path], capture_output=True, text=True).stdout
    got_h = subprocess.run(["i686-w64-mingw32-objdump", "-h", o], capture_output=True, text=True).stdout
    names = lambda t: [ln.split()[1] for ln in t.splitlines() if ln.split()[:1] and ln.split()[0].isdigit()]
    check(names(got_h)[:-1] == names(want) and names(got_h)[-1] == ".rsrc",
          name + ": section names kept (%s)" % " ".join(names(got_h)))

# A program written by the build runs under Wine (every installer test); here:
# the checksum against the documented loop on odd and even lengths.
for n in (0, 1, 2, 3, 4097):
    d = bytes(random.Random(n).randrange(256) for _ in range(n + 64))
    check(peres.checksum(d, 8) == slow_checksum(d, 8), "checksum of %d bytes" % len(d))
check(peres.checksum(b"\xff" * 64, 0) == slow_checksum(b"\xff" * 64, 0), "checksum of a sum that folds to 0xffff")

# Version resource and icon as the resource compiler makes them: the demo's
# main program (windres) against ours from the same inputs.
zelvo = peres.PE(read(os.path.join(B, "product", "payload", "Zelvo.exe")))
res = {(t, n): d for t, n, _, d in zelvo.resources()}
ver = res[(16, 1)]
fixed = ver.index(struct.pack("<I", 0xFEEF04BD))
ms, ls = struct.unpack_from("<II", ver, fixed + 8)
version = "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
texts = []
i = ver.index("080404b0".encode("utf-16-le")) + 18
i = peres.align(i, 4)
end = ver.index("VarFileInfo".encode("utf-16-le")) - 6
while i < end:
    length, vlen, _ = struct.unpack_from("<HHH", ver, i)
    if length == 0:
        break
    body = ver[i + 6:i + length].decode("utf-16-le")
    k, _, rest = body.partition("\0")
    texts.append((k, rest.lstrip("\0")[:vlen - 1]))
    i = peres.align(i + length, 4)
check(len(texts) >= 5 and peres.version_resource(version, texts) == ver,
      "version resource equals the resource compiler's (%d texts, %s)" % (len(texts), version))
icons = {(t, n): d for t, n, _, d in peres.icon_resources(os.path.join(B, "skin", "zelvo.ico"), 1, 1)}
check(all(res.get(k) == d for k, d in icons.items()) and len(icons) > 2, "icon group and images equal the resource compiler's")

# Refusals: a clear error, nothing written.
signed = os.path.join(OUT, "signed.exe")
data = bytearray(read(core))
p = peres.PE(data)
struct.pack_into("<II", data, p.dirs + 32, len(data), 8)
with open(signed, "wb") as f:
    f.write(data)
unstripped = os.path.join(B, "core", "Setup.exe")
not_last = os.path.join(OUT, "stathost.exe")  # linked with windres's resources: .rsrc before .reloc
subprocess.run(["i686-w64-mingw32-strip", "-o", not_last, os.path.join(B, "tests", "stathost.exe")], check=True)
trailing = os.path.join(OUT, "trailing.exe")
with open(trailing, "wb") as f:
    f.write(read(ucore)[:peres.PE(read(ucore)).symptr] + b"overlay")
text = os.path.join(OUT, "text.exe")
with open(text, "wb") as f:
    f.write(b"MZ" + b"\0" * 100)
truncated = os.path.join(OUT, "truncated.exe")
with open(truncated, "wb") as f:
    f.write(read(core)[:5000])
ico = os.path.join(OUT, "bad.ico")
with open(ico, "wb") as f:
    f.write(b"\0\0\1\0\1\0" + b"\0" * 8 + struct.pack("<II", 999, 22))
cases = [
    ("signed program", ["--in", signed], "signed"),
    ("program with its symbols", ["--in", unstripped], "symbol table"),
    ("resource section not last", ["--in", not_last], "not its last section"),
    ("data after the last section", ["--in", trailing], "string table"),
    ("not a PE file", ["--in", text], "not a PE file"),
    ("truncated program", ["--in", truncated], "truncated"),
    ("icon that is cut short", ["--in", core, "--icon", "128=" + ico], "truncated"),
    ("version of three numbers", ["--in", core, "--version", "1.2.3"], "four numbers"),
    ("version number too large", ["--in", core, "--version", "1.2.3.65536"], "four numbers"),
    ("resource given twice", ["--in", core, "--text", "RCDATA:A=1", "--text", "rcdata:a=2"], "given twice"),
    ("text without a type", ["--in", core, "--text", "A=1"], "TYPE:NAME=VALUE"),
    ("missing data file", ["--in", core, "--file", "LUA:X=" + os.path.join(OUT, "none")], "No such file"),
]
for what, args, message in cases:
    dst = os.path.join(OUT, "refused.exe")
    with open(dst, "wb") as f:
        f.write(b"earlier")
    r = subprocess.run([sys.executable, os.path.join(S, "tools", "peres.py"), "write", "--out", dst] + args,
                       capture_output=True, text=True)
    left = sorted(n for n in os.listdir(OUT) if n.startswith("refused.exe"))
    check(r.returncode == 2 and message in r.stderr and len(r.stderr.strip().splitlines()) == 1 and
          read(dst) == b"earlier" and left == ["refused.exe"],
          "refused: %s (%s)" % (what, r.stderr.strip() or "exit %d" % r.returncode))
sys.exit(1 if failures else 0)
