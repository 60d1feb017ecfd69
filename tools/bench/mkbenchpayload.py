#!/usr/bin/env python3
"""Makes the deterministic extraction benchmark payloads and their archives.

mkbenchpayload.py OUTDIR [--kind product|small|files2k|files20k] [--archive-only]

A payload shaped like a real product's, from files of this machine:
  product  about 111 MB in about 200 files: Wine's own PE files (a sorted, fixed
           selection, debug info stripped) in nested folders, its NLS tables, and
           65 MB of already-compressed packs (gzip and zip packs of further PE
           files and documentation), which the decoder has to work through like
           any media a product ships (JPEG, PNG, installers inside installers)
  small    many small files: PNG icons and C headers, about 6000 files
  files2k  2,000 small files of a product made of many (about 12 MB): JSON
           presets, translation tables, web assets (scripts, style sheets) and
           small PNG icons, in nested folders of 10 to 60 files
  files20k the same shape with 20,000 files (about 85 MB)
Every file and folder gets a fixed time stamp.

OUTDIR/<kind>/payload/   the files
OUTDIR/<kind>/bench.7z   the archive as the packaging step makes it (mkpayload.py)
OUTDIR/<kind>/single.7z  the same files as one solid block, as archives were made
                         before parallel decoding (for the size comparison)
"""
import argparse
import gzip
import json
import random
import hashlib
import io
import os
import re
import shutil
import subprocess
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import mkpayload  # noqa: E402

PE_DIRS = [
    ("x64", "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows", "x86_64-w64-mingw32-strip"),
    ("x86", "/usr/lib/i386-linux-gnu/wine/i386-windows", "i686-w64-mingw32-strip"),
]
NLS_DIR = "/usr/share/wine/nls"
PE_BYTES = 36_000_000      # stripped PE files, taken in sorted order until this size
PACK_BYTES = 65_000_000    # gzip and zip packs
PACK_FILE = 3_000_000      # compressed size of each pack
SMALL_SOURCES = ["/usr/share/icons", "/usr/share/mingw-w64/include"]
SMALL_FILES = 6000
SMALL_BYTES = 60_000_000
STAMP = 1600000000         # 2020-09-13 12:26:40 UTC


def pe_files():
    """Every DLL and EXE of both Wine folders, interleaved, in sorted order."""
    lists = []
    for tag, d, strip in PE_DIRS:
        names = sorted(n for n in os.listdir(d) if n.endswith((".dll", ".exe")))
        lists.append([(tag, os.path.join(d, n), strip) for n in names])
    out = []
    for i in range(max(len(l) for l in lists)):
        for l in lists:
            if i < len(l):
                out.append(l[i])
    return out


def doc_files():
    """Documents, each content once (many packages ship the same texts)."""
    out, seen = [], set()
    for root, dirs, files in os.walk("/usr/share/doc"):
        dirs.sort()
        for n in sorted(files):
            p = os.path.join(root, n)
            if not os.path.isfile(p) or os.path.islink(p):
                continue
            with open(p, "rb") as f:
                h = hashlib.sha256(f.read()).digest()
            if h not in seen:
                seen.add(h)
                out.append(p)
    return out


def product(payload):
    total = 0
    pes = pe_files()
    used = 0
    for tag, src, strip in pes:
        if total >= PE_BYTES:
            break
        used += 1
        name = os.path.basename(src)
        dst = os.path.join(payload, "bin", tag, name[0].lower(), name)
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        # strip stamps the PE header with the current time unless told otherwise.
        subprocess.run([strip, "--strip-debug", "-o", dst, src], check=True,
                       env=dict(os.environ, SOURCE_DATE_EPOCH=str(STAMP)))
        total += os.path.getsize(dst)
    nls = os.path.join(payload, "nls")
    os.makedirs(nls)
    for n in sorted(os.listdir(NLS_DIR)):
        shutil.copyfile(os.path.join(NLS_DIR, n), os.path.join(nls, n))
        total += os.path.getsize(os.path.join(nls, n))
    # Packs: the further PE files (with their debug info) and documents, in
    # order, cut into gzip streams and zip archives of about PACK_FILE bytes.
    # One file per family: Wine builds some DLLs many times from one source
    # (d3dx9_24 .. d3dx9_43), and packs of near copies are no product's media.
    sources, families = [], set()
    for _, p, _ in pes[used:]:
        family = re.sub(r"[0-9_]+", "", os.path.basename(p))
        if family not in families:
            families.add(family)
            sources.append(p)
    sources += doc_files()
    packs, i, k = 0, 0, 0
    while packs < PACK_BYTES and k < len(sources):
        zipped = i % 4 == 3
        name = "pack%03d.%s" % (i, "zip" if zipped else "gz")
        dst = os.path.join(payload, "res", "media%d" % (i // 10), name)
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        buf = io.BytesIO()
        if zipped:
            with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
                while buf.tell() < PACK_FILE and k < len(sources):
                    info = zipfile.ZipInfo("f%05d_%s" % (k, os.path.basename(sources[k])),
                                           (2020, 9, 13, 12, 26, 40))
                    info.compress_type = zipfile.ZIP_DEFLATED
                    with open(sources[k], "rb") as f:
                        z.writestr(info, f.read())
                    k += 1
        else:
            with gzip.GzipFile(fileobj=buf, mode="wb", compresslevel=6, mtime=0) as g:
                while buf.tell() < PACK_FILE and k < len(sources):
                    with open(sources[k], "rb") as f:
                        g.write(f.read())
                    k += 1
        data = buf.getvalue()
        with open(dst, "wb") as f:
            f.write(data)
        packs += len(data)
        total += len(data)
        i += 1
    return total


def small(payload):
    total, count = 0, 0
    for base in SMALL_SOURCES:
        tag = os.path.basename(base)
        for root, dirs, files in os.walk(base):
            dirs.sort()
            for n in sorted(files):
                src = os.path.join(root, n)
                if os.path.islink(src) or not os.path.isfile(src):
                    continue
                size = os.path.getsize(src)
                if count >= SMALL_FILES or total + size > SMALL_BYTES or size > 256 * 1024:
                    continue
                dst = os.path.join(payload, tag, os.path.relpath(src, base))
                os.makedirs(os.path.dirname(dst), exist_ok=True)
                shutil.copyfile(src, dst)
                total += size
                count += 1
    return total


# Kinds of many small files: (files, seed).
MANY = {"files2k": (2000, 2), "files20k": (20000, 20)}
WORDS = ("volume gain level mode preset filter colour shadow border margin width height "
         "title label button window panel track voice string bass drum piano delay reverb "
         "chorus attack release sustain decay cutoff resonance speed quality enabled "
         "visible default custom primary secondary accent background foreground").split()


def text_sources():
    """Sorted text files to cut web assets from (C headers read like scripts)."""
    out = []
    base = "/usr/share/mingw-w64/include"
    for root, dirs, files in os.walk(base):
        dirs.sort()
        out += [os.path.join(root, n) for n in sorted(files) if n.endswith(".h")]
    return out


def icon_sources():
    """Small PNG files, each content once, in sorted order."""
    out, seen = [], set()
    for root, dirs, files in os.walk("/usr/share/icons"):
        dirs.sort()
        for n in sorted(files):
            p = os.path.join(root, n)
            if not n.endswith(".png") or os.path.islink(p) or not os.path.isfile(p):
                continue
            if os.path.getsize(p) > 24 * 1024:
                continue
            with open(p, "rb") as f:
                h = hashlib.sha256(f.read()).digest()
            if h not in seen:
                seen.add(h)
                out.append(p)
    return out


def preset(rng):
    """A JSON preset: nested settings with numbers, names and lists."""
    def value(depth):
        r = rng.random()
        if depth < 3 and r < 0.2:
            return {rng.choice(WORDS) + str(k): value(depth + 1) for k in range(rng.randint(2, 8))}
        if r < 0.45:
            return round(rng.uniform(-100, 100), rng.randint(0, 4))
        if r < 0.6:
            return rng.choice([True, False])
        if r < 0.75:
            return [round(rng.random(), 3) for _ in range(rng.randint(2, 16))]
        return " ".join(rng.choice(WORDS) for _ in range(rng.randint(1, 6)))
    doc = {"name": " ".join(rng.choice(WORDS).title() for _ in range(3)),
           "version": rng.randint(1, 9), "settings": value(0),
           "layers": [value(1) for _ in range(rng.randint(4, 48))]}
    return json.dumps(doc, indent=2).encode() + b"\n"


def translation(rng, lang):
    """A translation table: one "key" = "text" line per message."""
    lines = ["; %s" % lang]
    for k in range(rng.randint(20, 200)):
        key = "%s.%s_%d" % (rng.choice(WORDS), rng.choice(WORDS), k)
        text = " ".join(rng.choice(WORDS) for _ in range(rng.randint(2, 14)))
        lines.append('"%s" = "%s"' % (key, text.capitalize()))
    return ("\r\n".join(lines) + "\r\n").encode()


def many(payload, kind):
    """Folders of 10 to 60 files each: presets, translations, web assets, icons."""
    count, seed = MANY[kind]
    rng = random.Random(seed)
    texts, icons = text_sources(), icon_sources()
    rng.shuffle(icons)  # all sizes, not the smallest theme first
    ti = ii = 0
    made = total = 0
    langs = ["de", "fr", "es", "it", "ja", "ko", "pl", "pt-BR", "ru", "tr", "zh-CN", "zh-TW"]
    while made < count:
        group = rng.choice(["presets", "presets", "locales", "web", "icons"])
        folder = os.path.join(payload, group, "%s%03d" % (rng.choice(WORDS), made // 10),
                              rng.choice(WORDS))
        os.makedirs(folder, exist_ok=True)
        for k in range(min(rng.randint(10, 60), count - made)):
            if group == "presets":
                name, data = "%s_%02d.json" % (rng.choice(WORDS), k), preset(rng)
            elif group == "locales":
                lang = langs[k % len(langs)]
                name, data = "%s_%d.strings" % (lang, k // len(langs)), translation(rng, lang)
            elif group == "web":
                src = texts[ti % len(texts)]
                ti += 1
                with open(src, "rb") as f:
                    data = f.read(rng.randint(2048, 24 * 1024))
                name = "%s_%02d.%s" % (rng.choice(WORDS), k, rng.choice(["js", "css", "html"]))
            else:
                src = icons[ii % len(icons)]
                ii += 1
                with open(src, "rb") as f:
                    data = f.read()
                name = "%s_%02d.png" % (rng.choice(WORDS), k)
            path = os.path.join(folder, name)
            if os.path.exists(path):
                name = "x%d_%s" % (made, name)
                path = os.path.join(folder, name)
            with open(path, "wb") as f:
                f.write(data)
            made += 1
            total += len(data)
    return total


def make(outdir, kind, archive_only):
    work = os.path.join(os.path.abspath(outdir), kind)
    payload = os.path.join(work, "payload")
    if not archive_only or not os.path.isdir(payload):
        if os.path.exists(payload):
            shutil.rmtree(payload)
        os.makedirs(payload)
        if kind == "product":
            product(payload)
        elif kind == "small":
            small(payload)
        else:
            many(payload, kind)
        for root, dirs, files in os.walk(payload, topdown=False):
            for n in files + dirs:
                os.utime(os.path.join(root, n), (STAMP, STAMP))
        os.utime(payload, (STAMP, STAMP))
    total = sum(os.path.getsize(os.path.join(r, f)) for r, _, fs in os.walk(payload) for f in fs)
    files = sum(len(fs) for _, _, fs in os.walk(payload))
    sizes = {}
    for name, blocks in (("bench.7z", True), ("single.7z", False)):
        arc = os.path.join(work, name)
        if os.path.exists(arc):
            os.remove(arc)
        mkpayload.sevenzip(payload, arc, bounded_blocks=blocks)
        sizes[name] = os.path.getsize(arc)
    print("%s: %d files, %d bytes; archive %d bytes, as one block %d bytes (%+.2f %%)" % (
        kind, files, total, sizes["bench.7z"], sizes["single.7z"],
        100.0 * (sizes["bench.7z"] - sizes["single.7z"]) / sizes["single.7z"]))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("outdir")
    ap.add_argument("--kind", choices=["product", "small"] + sorted(MANY),
                    default="product")
    ap.add_argument("--archive-only", action="store_true",
                    help="keep an existing payload folder, remake the archives")
    a = ap.parse_args()
    make(a.outdir, a.kind, a.archive_only)


if __name__ == "__main__":
    main()
