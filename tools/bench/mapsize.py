#!/usr/bin/env python3
"""What a linked program is made of, from its GNU ld map file (-Wl,-Map).

  mapsize.py PROGRAM.map [--before OLD.map] [--detail LIB] [--top N]

Prints one row per part (a static library, or the target whose objects were
linked directly) with its bytes in the loaded sections: code (.text), read-only
data (.rdata), unwind tables (.eh_frame), data (.data, .bss, .tls, .CRT) and the
total, largest first. --before adds the same totals of an older map and the
difference. --detail LIB breaks one library (libstdc++.a, liblua52.a) down by
its objects. Sizes are the input sections the linker kept: padding between them
and the linker's own tables (imports, relocations, resources) are left out.
"""
import argparse
import collections
import os
import re
import sys

GROUPS = {".text": "code", ".rdata": "rdata", ".eh_frame": "eh_frame",
          ".data": "data", ".bss": "data", ".tls": "data", ".CRT": "data"}
COLUMNS = ["code", "rdata", "eh_frame", "data"]

# An input section: " .text.name  0xADDR  0xSIZE file", the name alone on its
# line when it is long, then address, size and file on the next.
ENTRY = re.compile(r"^ (\S+)?\s+0x([0-9a-fA-F]+)\s+0x([0-9a-fA-F]+)\s+(\S.*)$")
OUTPUT = re.compile(r"^(\.\S+|\S+)\s+0x[0-9a-fA-F]+\s+0x[0-9a-fA-F]+")
ARCHIVE = re.compile(r"^(.*?)([^/\\]+\.a)\((.*)\)$")


def part_of(path, detail):
    """The part a file of the map belongs to (and its object, for --detail)."""
    m = ARCHIVE.match(path)
    if m:
        lib = m.group(2)
        return (lib + ":" + m.group(3)) if detail and lib == detail else lib
    parts = path.replace("\\", "/").split("/")
    if "CMakeFiles" in parts:
        i = parts.index("CMakeFiles")
        if i + 1 < len(parts):
            return parts[i + 1].removesuffix(".dir")
    return os.path.basename(path)


def read_map(path, detail=None):
    """{part: {column: bytes}} of the loaded sections of a map file."""
    sizes = collections.defaultdict(lambda: collections.Counter())
    out_section = None
    pending = None
    try:
        f = open(path, encoding="utf-8", errors="replace")
    except OSError as e:
        sys.exit(f"mapsize: cannot read {path}: {e.strerror}")
    with f:
        started = False
        for line in f:
            line = line.rstrip("\n")
            if not started:
                started = line.startswith("Linker script and memory map")
                continue
            m = OUTPUT.match(line)
            if m and not line.startswith(" "):
                out_section = m.group(1)
                pending = None
                continue
            if line.startswith(" ") and not line.startswith("  ") and len(line.split()) == 1:
                pending = line.strip()
                continue
            m = ENTRY.match(line)
            if not m:
                pending = None
                continue
            name = m.group(1) or pending
            pending = None
            size = int(m.group(3), 16)
            file = m.group(4).strip()
            if not name or size == 0 or file.startswith("0x") or " " in file:
                continue
            column = GROUPS.get(out_section)
            if column:
                sizes[part_of(file, detail)][column] += size
    if not started:
        sys.exit(f"mapsize: {path} is not a GNU ld map file (no memory map)")
    return sizes


def total(c):
    return sum(c.get(k, 0) for k in COLUMNS)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("map")
    ap.add_argument("--before", help="an older map of the same program")
    ap.add_argument("--detail", help="break this library down by its objects")
    ap.add_argument("--top", type=int, default=40, help="rows to print (default 40)")
    a = ap.parse_args()
    now = read_map(a.map, a.detail)
    old = read_map(a.before, a.detail) if a.before else None
    names = sorted(set(now) | set(old or {}), key=lambda n: -max(total(now.get(n, {})),
                                                                  total((old or {}).get(n, {}))))
    head = "%-44s" % "part" + "".join("%10s" % c for c in COLUMNS) + "%10s" % "total"
    if old is not None:
        head += "%10s%10s" % ("before", "change")
    print(head)
    rest = collections.Counter()
    rest_old = 0
    for i, n in enumerate(names):
        c = now.get(n, collections.Counter())
        if i >= a.top:
            rest.update(c)
            rest_old += total((old or {}).get(n, {}))
            continue
        row = "%-44s" % n[:44] + "".join("%10d" % c[k] for k in COLUMNS) + "%10d" % total(c)
        if old is not None:
            b = total(old.get(n, {}))
            row += "%10d%+10d" % (b, total(c) - b)
        print(row)
    if rest:
        row = "%-44s" % f"({len(names) - a.top} more)" + "".join("%10d" % rest[k] for k in COLUMNS)
        row += "%10d" % total(rest)
        if old is not None:
            row += "%10d%+10d" % (rest_old, total(rest) - rest_old)
        print(row)
    allc = collections.Counter()
    for c in now.values():
        allc.update(c)
    row = "%-44s" % "all" + "".join("%10d" % allc[k] for k in COLUMNS) + "%10d" % total(allc)
    if old is not None:
        b = sum(total(c) for c in old.values())
        row += "%10d%+10d" % (b, total(allc) - b)
    print(row)


if __name__ == "__main__":
    main()
