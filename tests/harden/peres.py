"""Resources of a PE file, read from its resource directory (no platform calls).

find_resource(data, type_name, name=None) -> (entry offset, data offset, size):
the file offsets of the IMAGE_RESOURCE_DATA_ENTRY and of the bytes, for the
first resource of the type (and name, when given; names compare in upper case
as the platform's lookup does).
replace_resource(data, type_name, name, new): new bytes over the resource's,
its size set to theirs (they must not be longer)."""
import struct


def find_resource(data, type_name, name=None):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[pe:pe + 4] == b"PE\0\0", "not a PE file"
    nsec = struct.unpack_from("<H", data, pe + 6)[0]
    opt_size = struct.unpack_from("<H", data, pe + 20)[0]
    opt = pe + 24
    magic = struct.unpack_from("<H", data, opt)[0]
    dirs = opt + (96 if magic == 0x10B else 112)
    rsrc_rva = struct.unpack_from("<I", data, dirs + 2 * 8)[0]
    sections = []
    for i in range(nsec):
        s = opt + opt_size + 40 * i
        vsize, va, rawsize, raw = struct.unpack_from("<IIII", data, s + 8)
        sections.append((va, max(vsize, rawsize), raw))

    def off(rva):
        for va, size, raw in sections:
            if va <= rva < va + size:
                return rva - va + raw
        raise ValueError("rva %#x outside the sections" % rva)

    base = off(rsrc_rva)

    def entries(d):
        named, ids = struct.unpack_from("<HH", data, base + d + 12)
        for i in range(named + ids):
            yield struct.unpack_from("<II", data, base + d + 16 + 8 * i)

    def name_of(n):
        if not n & 0x80000000:
            return n
        p = base + (n & 0x7FFFFFFF)
        k = struct.unpack_from("<H", data, p)[0]
        return data[p + 2:p + 2 + 2 * k].decode("utf-16-le")

    def same(a, b):
        return a.upper() == b.upper() if isinstance(a, str) and isinstance(b, str) else a == b

    for tname, ttarget in entries(0):
        if not same(name_of(tname), type_name):
            continue
        for nname, ntarget in entries(ttarget & 0x7FFFFFFF):
            if name is not None and not same(name_of(nname), name):
                continue
            for _, ltarget in entries(ntarget & 0x7FFFFFFF):
                entry = base + ltarget
                rva, size = struct.unpack_from("<II", data, entry)
                return entry, off(rva), size
    raise ValueError("no resource %s/%s" % (type_name, name))


def replace_resource(data, type_name, name, new):
    entry, at, size = find_resource(data, type_name, name)
    if len(new) > size:
        raise ValueError("%d bytes do not fit in %d" % (len(new), size))
    data[at:at + len(new)] = new
    struct.pack_into("<I", data, entry + 4, len(new))
