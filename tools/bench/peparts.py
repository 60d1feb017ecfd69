#!/usr/bin/env python3
"""The parts of a PE file and their bytes in the file.

  peparts.py FILE.exe [--json]

One row per section (its size in the file), the headers, what follows the last
section (a signature, other appended data), and inside the resource section
one row per resource type (ICON and GROUP_ICON together as icons, LUA chunks,
the skin ZIP, the _7Z payload, the manifest, the version). --json prints the
same as one object {part: bytes}.
"""
import json
import struct
import sys

NAMES = {1: "cursor", 2: "bitmap", 3: "icon", 14: "icon", 4: "menu", 5: "dialog",
         6: "string", 10: "rcdata", 16: "version", 24: "manifest"}


class PeError(Exception):
    pass


def u16(b, o):
    return struct.unpack_from("<H", b, o)[0]


def u32(b, o):
    return struct.unpack_from("<I", b, o)[0]


def sections(b):
    """(headers size, [(name, va, vsize, raw offset, raw size)], data directories)."""
    if len(b) < 0x40 or b[:2] != b"MZ":
        raise PeError("no MZ header")
    pe = u32(b, 0x3C)
    if pe + 24 > len(b) or b[pe:pe + 4] != b"PE\0\0":
        raise PeError("no PE header")
    count = u16(b, pe + 6)
    opt_size = u16(b, pe + 20)
    opt = pe + 24
    magic = u16(b, opt)
    if magic not in (0x10B, 0x20B):
        raise PeError("unknown optional header")
    dirs_at = opt + (96 if magic == 0x10B else 112)
    ndirs = u32(b, dirs_at - 4)
    dirs = [(u32(b, dirs_at + 8 * i), u32(b, dirs_at + 8 * i + 4)) for i in range(min(ndirs, 16))]
    headers = u32(b, opt + 60)
    table = opt + opt_size
    # Long names ("/4") point into the COFF string table after the symbols.
    strings = u32(b, pe + 12) + 18 * u32(b, pe + 16)
    out = []
    for i in range(count):
        s = table + 40 * i
        if s + 40 > len(b):
            raise PeError("section table runs past the end of the file")
        name = b[s:s + 8].rstrip(b"\0").decode("ascii", "replace")
        if name.startswith("/") and name[1:].isdigit() and u32(b, pe + 12):
            at = strings + int(name[1:])
            name = b[at:b.find(b"\0", at)].decode("ascii", "replace") if at < len(b) else name
        out.append((name, u32(b, s + 12), u32(b, s + 8), u32(b, s + 20), u32(b, s + 16)))
    return headers, out, dirs


def resource_types(b, rsrc_va, rsrc_off, rsrc_size):
    """{type name: bytes of its data} of a resource section."""
    def off(va):
        return rsrc_off + va - rsrc_va

    sizes = {}

    def walk(d, depth, tname, seen):
        if d in seen or d + 16 > rsrc_size:
            raise PeError("resource directory out of bounds")
        seen.add(d)
        p = rsrc_off + d
        n = u16(b, p + 12) + u16(b, p + 14)
        for i in range(n):
            e = p + 16 + 8 * i
            ident, child = u32(b, e), u32(b, e + 4)
            name = tname
            if depth == 0:
                if ident & 0x80000000:
                    q = rsrc_off + (ident & 0x7FFFFFFF)
                    ln = u16(b, q)
                    name = b[q + 2:q + 2 + 2 * ln].decode("utf-16-le", "replace")
                else:
                    name = NAMES.get(ident, f"type {ident}")
            if child & 0x80000000:
                walk(child & 0x7FFFFFFF, depth + 1, name, seen)
            else:
                if child + 16 > rsrc_size:
                    raise PeError("resource entry out of bounds")
                va, size = u32(b, rsrc_off + child), u32(b, rsrc_off + child + 4)
                if off(va) < rsrc_off or off(va) + size > rsrc_off + rsrc_size:
                    raise PeError("resource data out of bounds")
                sizes[name] = sizes.get(name, 0) + size

    walk(0, 0, None, set())
    return sizes


def parts(path):
    try:
        b = open(path, "rb").read()
    except OSError as e:
        raise PeError(f"cannot read {path}: {e.strerror}")
    headers, secs, dirs = sections(b)
    out = {"headers": headers}
    end = headers
    for name, va, vsize, raw_off, raw_size in secs:
        key = name if name not in out else f"{name}#{va:x}"
        out[key] = raw_size
        end = max(end, raw_off + raw_size)
        if len(dirs) > 2 and dirs[2][0] and va <= dirs[2][0] < va + max(vsize, raw_size):
            used = 0
            for t, n in resource_types(b, va, raw_off + dirs[2][0] - va, min(raw_size, len(b) - raw_off)).items():
                out[f"{key}:{t}"] = n
                used += n
            out[f"{key}:(tables, padding)"] = raw_size - used
    sig = dirs[4] if len(dirs) > 4 else (0, 0)
    if sig[1]:
        out["signature"] = sig[1]
    rest = len(b) - end - (sig[1] if sig[0] >= end else 0)
    if rest:
        out["appended"] = rest
    out["file"] = len(b)
    return out


def main():
    args = [a for a in sys.argv[1:] if a != "--json"]
    if len(args) != 1:
        sys.exit(__doc__)
    try:
        p = parts(args[0])
    except PeError as e:
        sys.exit(f"peparts: {args[0]}: {e}")
    if "--json" in sys.argv:
        print(json.dumps(p))
        return
    for k, v in p.items():
        print("%-32s %10d" % (("  " if ":" in k else "") + k, v))


if __name__ == "__main__":
    main()
