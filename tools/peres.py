#!/usr/bin/env python3
"""Writes the resources of a PE program: a new resource section, placed last.

    peres.py write --in CORE.exe --out OUT.exe [--manifest FILE] [--icon ID=FILE.ico]
                   [--version a.b.c.d --version-text KEY=VALUE ...]
                   [--file TYPE:NAME=FILE ...] [--text TYPE:NAME=VALUE ...]
                   [--text16 TYPE:NAME=VALUE ...] [@ARGS-FILE]
    peres.py list FILE.exe        one line a resource: TYPE NAME LANG SIZE SHA256

TYPE and NAME are numbers or names (names are kept in upper case, as resource
compilers keep them); RCDATA, ICON, GROUP_ICON, VERSION and MANIFEST name the
standard types. --text stores VALUE as UTF-8 bytes, --text16 as UTF-16 (no
terminating zero). @ARGS-FILE reads more
arguments from a file, one a line.

The program given must be unsigned and have no symbol table or other data after
its last section; a resource section it already has must be its last section
and is replaced. The headers are fixed (section count, image size, initialised
data size, resource directory) and the checksum is computed again. Nothing is
written on an error: the output appears under its name only when complete.
"""
import hashlib
import os
import struct
import sys

LANG = 0x0409  # the language resource compilers give resources without one
TYPES = {"RCDATA": 10, "ICON": 3, "GROUP_ICON": 14, "VERSION": 16, "MANIFEST": 24}
SCN_RSRC = 0x40000040  # initialised data, readable


class PEError(Exception):
    pass


def align(n, a):
    return (n + a - 1) // a * a


def key_of(text):
    """A resource type or name: an int for numbers, else the upper-case name."""
    if text.upper() in TYPES:
        return TYPES[text.upper()]
    if text.isdigit():
        n = int(text)
        if not 0 < n < 0x10000:
            raise PEError("resource number out of range: %s" % text)
        return n
    if not text or any(ord(c) < 0x20 for c in text):
        raise PEError("bad resource name: %r" % text)
    return text.upper()


class PE:
    """The parts of a PE image that the resource writer reads and changes."""

    def __init__(self, data, what="program"):
        self.data = bytearray(data)
        d = self.data
        if len(d) < 64 or d[:2] != b"MZ":
            raise PEError("%s is not a PE file (no MZ header)" % what)
        self.pe = struct.unpack_from("<I", d, 60)[0]
        if self.pe + 24 > len(d) or d[self.pe:self.pe + 4] != b"PE\0\0":
            raise PEError("%s is not a PE file (no PE signature)" % what)
        c = self.pe + 4
        self.nsec, = struct.unpack_from("<H", d, c + 2)
        self.symptr, self.nsym = struct.unpack_from("<II", d, c + 8)
        self.optsize, = struct.unpack_from("<H", d, c + 16)
        self.opt = c + 20
        magic, = struct.unpack_from("<H", d, self.opt)
        if magic == 0x10B:
            self.dirs = self.opt + 96
        elif magic == 0x20B:
            self.dirs = self.opt + 112
        else:
            raise PEError("%s has an unknown optional header (magic 0x%x)" % (what, magic))
        self.sec_align, self.file_align = struct.unpack_from("<II", d, self.opt + 32)
        self.ndirs, = struct.unpack_from("<I", d, self.dirs - 4)
        if self.ndirs < 5 or self.file_align == 0 or self.sec_align == 0:
            raise PEError("%s has a malformed optional header" % what)
        self.size_of_headers, = struct.unpack_from("<I", d, self.opt + 60)
        self.sectab = self.opt + self.optsize
        if self.sectab + 40 * self.nsec > len(d):
            raise PEError("%s is truncated (section table)" % what)
        self.sections = []
        for i in range(self.nsec):
            o = self.sectab + 40 * i
            name, vsize, va, rsize, rptr = struct.unpack_from("<8sIIII", d, o)
            self.sections.append({"name": name.rstrip(b"\0"), "vsize": vsize, "va": va,
                                  "rsize": rsize, "rptr": rptr})
            if rptr + rsize > len(d):
                raise PEError("%s is truncated (section %s)" % (what, name.rstrip(b"\0").decode("latin-1")))

    def directory(self, i):
        return struct.unpack_from("<II", self.data, self.dirs + 8 * i)

    def raw_end(self):
        ends = [s["rptr"] + s["rsize"] for s in self.sections if s["rsize"]]
        return max(ends + [self.size_of_headers])

    def resources(self):
        """[(type, name, lang, bytes)] of the resource section, in tree order."""
        rva, size = self.directory(2)
        if not rva:
            return []
        sec = next((s for s in self.sections if s["va"] <= rva < s["va"] + max(s["vsize"], s["rsize"])), None)
        if sec is None:
            raise PEError("resource directory lies in no section")
        base = sec["rptr"] + (rva - sec["va"])
        d = self.data

        def at_rva(r):
            s = next((s for s in self.sections if s["va"] <= r < s["va"] + s["rsize"]), None)
            if s is None:
                raise PEError("resource data lies outside the file")
            return s["rptr"] + (r - s["va"])

        def ident(v):
            if v & 0x80000000:
                o = base + (v & 0x7FFFFFFF)
                n, = struct.unpack_from("<H", d, o)
                return bytes(d[o + 2:o + 2 + 2 * n]).decode("utf-16-le")
            return v

        def entries(off):
            named, ids = struct.unpack_from("<HH", d, base + off + 12)
            for i in range(named + ids):
                yield struct.unpack_from("<II", d, base + off + 16 + 8 * i)

        out = []
        for t, toff in entries(0):
            for n, noff in entries(toff & 0x7FFFFFFF):
                for lang, doff in entries(noff & 0x7FFFFFFF):
                    drva, dsize = struct.unpack_from("<II", d, base + doff)
                    p = at_rva(drva)
                    out.append((ident(t), ident(n), lang, bytes(d[p:p + dsize])))
        return out


def sort_key(k):
    # Named entries first, in the order of their UTF-16 code units, then numbers.
    return (1, k, "") if isinstance(k, int) else (0, 0, k.encode("utf-16-be"))


def build_rsrc(entries, rva):
    """The bytes of a resource section at rva holding entries [(type, name, lang, data)]."""
    tree = {}
    for t, n, lang, data in entries:
        langs = tree.setdefault(t, {}).setdefault(n, {})
        if lang in langs:
            raise PEError("resource %s %s given twice" % (t, n))
        langs[lang] = data
    # Sizes first: directories, then data entries, then names, then data.
    dirs_size = 0
    n_data = 0
    names = []
    for t in tree:
        dirs_size += 16 + 8 * len(tree[t])
        if isinstance(t, str):
            names.append(t)
        for n in tree[t]:
            dirs_size += 16 + 8 * len(tree[t][n])
            n_data += len(tree[t][n])
            if isinstance(n, str):
                names.append(n)
    dirs_size += 16 + 8 * len(tree)
    data_entries_at = dirs_size
    names_at = data_entries_at + 16 * n_data
    name_off = {}
    blob_names = bytearray()
    for s in sorted(set(names), key=lambda s: s.encode("utf-16-be")):
        name_off[s] = names_at + len(blob_names)
        u = s.encode("utf-16-le")
        blob_names += struct.pack("<H", len(u) // 2) + u
    data_at = align(names_at + len(blob_names), 8)

    dirs = bytearray()
    dentries = bytearray()
    blobs = bytearray()

    def ident(k):
        return (0x80000000 | name_off[k]) if isinstance(k, str) else k

    # Breadth-first: the root, then each type's directory, then each name's.
    levels = []
    root = sorted(tree, key=sort_key)
    levels.append([(None, root)])
    next_dir = 16 + 8 * len(root)
    type_dirs = {}
    for t in root:
        type_dirs[t] = next_dir
        next_dir += 16 + 8 * len(tree[t])
    name_dirs = {}
    for t in root:
        for n in sorted(tree[t], key=sort_key):
            name_dirs[(t, n)] = next_dir
            next_dir += 16 + 8 * len(tree[t][n])
    assert next_dir == dirs_size

    def directory(keys, targets):
        named = sum(1 for k in keys if isinstance(k, str))
        b = struct.pack("<IIHHHH", 0, 0, 0, 0, named, len(keys) - named)
        for k, target in zip(keys, targets):
            b += struct.pack("<II", ident(k), target)
        return b

    dirs += directory(root, [0x80000000 | type_dirs[t] for t in root])
    for t in root:
        ns = sorted(tree[t], key=sort_key)
        dirs += directory(ns, [0x80000000 | name_dirs[(t, n)] for n in ns])
    for t in root:
        for n in sorted(tree[t], key=sort_key):
            ls = sorted(tree[t][n])
            targets = []
            for lang in ls:
                data = tree[t][n][lang]
                at = data_at + len(blobs)
                targets.append(data_entries_at + len(dentries))
                dentries += struct.pack("<IIII", rva + at, len(data), 0, 0)
                blobs += data
                blobs += b"\0" * (align(len(blobs), 8) - len(blobs))
            dirs += directory(ls, targets)
    out = dirs + dentries + blob_names
    out += b"\0" * (data_at - len(out))
    return bytes(out + blobs)


def checksum(data, field):
    """The PE checksum: 16-bit one's-complement sum of the file (checksum field as 0) plus its length."""
    b = bytes(data[:field]) + b"\0\0\0\0" + bytes(data[field + 4:])
    if len(b) % 2:
        b += b"\0"
    # 65536 = 1 (mod 65535): the number the bytes spell is the word sum modulo 65535.
    x = int.from_bytes(b, "little")
    s = x % 0xFFFF
    if s == 0 and x:
        s = 0xFFFF
    return (s + len(data)) & 0xFFFFFFFF


def write_resources(core, entries):
    """A copy of the program core (bytes) with its resources replaced by entries."""
    pe = PE(core)
    if pe.directory(4) != (0, 0):
        raise PEError("the program is signed: resources must be written before signing")
    if pe.nsym:
        raise PEError("the program has a symbol table after its sections: strip it first")
    keep = list(range(len(pe.sections)))
    rva, _ = pe.directory(2)
    if rva:
        # Resources it has stay unless replaced (same type and name).
        given = {(t, n) for t, n, _, _ in entries}
        entries = [e for e in pe.resources() if (e[0], e[1]) not in given] + list(entries)
        last = max(keep, key=lambda i: pe.sections[i]["va"])
        s = pe.sections[last]
        if not (s["va"] <= rva < s["va"] + max(s["vsize"], s["rsize"])) or s["name"] != b".rsrc":
            raise PEError("the program's resource section is not its last section")
        keep.remove(last)
    sections = [pe.sections[i] for i in keep]
    raw_end = max([s["rptr"] + s["rsize"] for s in sections if s["rsize"]] + [pe.size_of_headers])
    # A stripped program keeps a string table of long section names after its
    # sections; it moves behind the new section.
    strings = b""
    if pe.symptr:
        if pe.symptr < pe.raw_end() or pe.symptr + 4 > len(pe.data) or \
                struct.unpack_from("<I", pe.data, pe.symptr)[0] != len(pe.data) - pe.symptr:
            raise PEError("the program's string table is not the end of the file")
        strings = bytes(pe.data[pe.symptr:])
        end = pe.symptr
    else:
        end = len(pe.data)
    if end > pe.raw_end():
        raise PEError("the program has data after its last section (%d bytes)" % (end - pe.raw_end()))
    nsec = len(sections) + 1
    first_raw = min([s["rptr"] for s in sections if s["rsize"]] + [pe.size_of_headers])
    if pe.sectab + 40 * nsec > min(pe.size_of_headers, first_raw):
        raise PEError("the program's headers have no room for another section")
    va = align(max(s["va"] + max(s["vsize"], 1) for s in sections), pe.sec_align)
    blob = build_rsrc(entries, va)
    rptr = align(raw_end, pe.file_align)
    rsize = align(len(blob), pe.file_align)

    out = bytearray(pe.data[:raw_end])
    out += b"\0" * (rptr - len(out))
    out += blob + b"\0" * (rsize - len(blob))
    if strings:
        struct.pack_into("<I", out, pe.pe + 12, len(out))
        out += strings
    # Section table: the kept sections, then the new one; the rest zero.
    table = bytearray()
    for i in keep:
            table += pe.data[pe.sectab + 40 * i:pe.sectab + 40 * i + 40]
    table += struct.pack("<8sIIIIIIHHI", b".rsrc", len(blob), va, rsize, rptr, 0, 0, 0, 0, SCN_RSRC)
    room = min(pe.size_of_headers, first_raw) - pe.sectab
    out[pe.sectab:pe.sectab + room] = table + b"\0" * (room - len(table))
    struct.pack_into("<H", out, pe.pe + 6, nsec)
    # Initialised data: every initialised-data section's raw size.
    init = sum(align(pe.sections[i]["rsize"], pe.file_align) for i in keep
               if struct.unpack_from("<I", pe.data, pe.sectab + 40 * i + 36)[0] & 0x40)
    struct.pack_into("<I", out, pe.opt + 8, init + rsize)
    struct.pack_into("<I", out, pe.opt + 56, align(va + len(blob), pe.sec_align))
    struct.pack_into("<II", out, pe.dirs + 16, va, len(blob))
    struct.pack_into("<I", out, pe.opt + 64, 0)
    struct.pack_into("<I", out, pe.opt + 64, checksum(out, pe.opt + 64))
    return bytes(out)


def icon_resources(path, group_id, first_image_id):
    """RT_ICON images and the RT_GROUP_ICON directory of an .ico file."""
    with open(path, "rb") as f:
        ico = f.read()
    if len(ico) < 6 or struct.unpack_from("<HHH", ico)[:2] != (0, 1):
        raise PEError("not an icon file (.ico): %s" % path)
    count = struct.unpack_from("<H", ico, 4)[0]
    if count == 0 or 6 + 16 * count > len(ico):
        raise PEError("icon file has no images or is truncated: %s" % path)
    out = []
    group = struct.pack("<HHH", 0, 1, count)
    for i in range(count):
        w, h, colors, res, planes, bits, size, off = struct.unpack_from("<BBBBHHII", ico, 6 + 16 * i)
        if off + size > len(ico) or size == 0:
            raise PEError("icon file is truncated: %s" % path)
        iid = first_image_id + i
        out.append((3, iid, LANG, ico[off:off + size]))
        group += struct.pack("<BBBBHHIH", w, h, colors, res, planes, bits, size, iid)
    out.append((14, group_id, LANG, group))
    return out


def _block(key, value=b"", children=b"", value_len=None, text=False):
    k = (key + "\0").encode("utf-16-le")
    head = 6 + len(k)
    pad1 = align(head, 4) - head
    body = value
    if children:
        body += b"\0" * (align(len(body), 4) - len(body)) + children
    length = head + pad1 + len(body)
    if value_len is None:
        value_len = len(value) // 2 if text else len(value)
    return struct.pack("<HHH", length, value_len, 1 if text else 0) + k + b"\0" * pad1 + body


def _children(blocks):
    out = b""
    for b in blocks:
        out += b"\0" * (align(len(out), 4) - len(out)) + b
    return out


def version_resource(version, texts):
    """A VS_VERSIONINFO for a.b.c.d with the string values texts [(key, value)]."""
    parts = version.split(".")
    if len(parts) != 4 or not all(p.isdigit() and int(p) <= 65535 for p in parts):
        raise PEError("version must be four numbers up to 65535: %r" % version)
    a, b, c, d = (int(p) for p in parts)
    fixed = struct.pack("<13I", 0xFEEF04BD, 0x00010000, a << 16 | b, c << 16 | d, a << 16 | b, c << 16 | d,
                        0, 0, 0x40004, 1, 0, 0, 0)
    strings = [_block(k, (v + "\0").encode("utf-16-le"), text=True) for k, v in texts]
    table = _block("080404b0", children=_children(strings), text=True)
    sfi = _block("StringFileInfo", children=table, text=True)
    var = _block("Translation", struct.pack("<HH", 0x0804, 1200))
    vfi = _block("VarFileInfo", children=var, text=True)
    return _block("VS_VERSION_INFO", fixed, _children([sfi, vfi]), value_len=len(fixed))


def _split_resource_arg(arg, what):
    if "=" not in arg or ":" not in arg.split("=", 1)[0]:
        raise PEError("%s wants TYPE:NAME=VALUE, got %r" % (what, arg))
    left, value = arg.split("=", 1)
    t, n = left.split(":", 1)
    return key_of(t), key_of(n), value


def main(argv):
    if len(argv) == 2 and argv[0] == "list":
        with open(argv[1], "rb") as f:
            pe = PE(f.read(), argv[1])
        for t, n, lang, data in pe.resources():
            print(t, n, "%04x" % lang, len(data), hashlib.sha256(data).hexdigest())
        return 0
    if not argv or argv[0] != "write":
        raise PEError("usage: peres.py write --in CORE --out OUT ... | peres.py list FILE")
    opts = {"in": None, "out": None, "version": None}
    entries, texts, icons = [], [], []
    args = []
    for a in argv[1:]:
        if a.startswith("@"):  # arguments from a file, one a line
            with open(a[1:], encoding="utf-8") as f:
                args += f.read().splitlines()
        else:
            args.append(a)
    while args:
        o = args.pop(0)
        if not o.startswith("--") or not args:
            raise PEError("option %s needs a value" % o if o.startswith("--") else "unknown argument %r" % o)
        v = args.pop(0)
        name = o[2:]
        if name in ("in", "out", "version"):
            opts[name] = v
        elif name == "manifest":
            with open(v, "rb") as f:
                entries.append((24, 1, LANG, f.read()))
        elif name == "icon":
            i, _, path = v.partition("=")
            icons.append((key_of(i), path))
        elif name == "version-text":
            k, eq, val = v.partition("=")
            if not eq or not k:
                raise PEError("--version-text wants KEY=VALUE, got %r" % v)
            texts.append((k, val))
        elif name == "file":
            t, n, path = _split_resource_arg(v, "--file")
            with open(path, "rb") as f:
                entries.append((t, n, LANG, f.read()))
        elif name in ("text", "text16"):
            t, n, val = _split_resource_arg(v, "--" + name)
            entries.append((t, n, LANG, val.encode("utf-8" if name == "text" else "utf-16-le")))
        else:
            raise PEError("unknown option %s" % o)
    if not opts["in"] or not opts["out"]:
        raise PEError("--in and --out are required")
    next_image = 1
    for gid, path in icons:
        res = icon_resources(path, gid, next_image)
        next_image += len(res) - 1
        entries += res
    if opts["version"]:
        entries.append((16, 1, LANG, version_resource(opts["version"], texts)))
    elif texts:
        raise PEError("--version-text needs --version")
    with open(opts["in"], "rb") as f:
        out = write_resources(f.read(), entries)
    tmp = "%s.tmp.%d" % (opts["out"], os.getpid())
    try:
        with open(tmp, "wb") as f:
            f.write(out)
        os.chmod(tmp, 0o755)
        os.replace(tmp, opts["out"])
    finally:
        if os.path.exists(tmp):
            os.unlink(tmp)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except (PEError, OSError) as e:
        print("peres: %s" % e, file=sys.stderr)
        sys.exit(2)
