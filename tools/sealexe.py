#!/usr/bin/env python3
"""Seals an installer: records its length and a CRC-32 of its bytes in the
seal block the installer's code carries, so that the installer can tell a
damaged copy of itself before it writes anything.

  sealexe.py FILE.exe            seal (again) in place
  sealexe.py --check FILE.exe    exit 0 when FILE is sealed and whole

Run it after every resource is written and before signing: the CRC leaves
out the seal's fields, the PE CheckSum and the security directory entry, and
covers only the sealed length, so a signature added afterwards (padding and
certificate table at the end) keeps the seal valid. The file is rewritten
under a temporary name and renamed over, so a failed run leaves it as it was.
Errors: one line on stderr, exit code 2 (1 for --check of a damaged file).
"""
import os
import struct
import sys
import tempfile
import zlib

MAGIC = b"ZinSeal\x00" + bytes([0x5A, 0x3C, 0x91, 0xE7, 0x08, 0x6B, 0xD2, 0x4F])
BLOCK = 32
FIELDS = 16


class Refused(Exception):
    pass


def layout(data):
    """(checksum offset, security entry offset, sections) of a PE32 file."""
    if len(data) < 64 or data[:2] != b"MZ":
        raise Refused("no DOS header")
    pe = struct.unpack_from("<I", data, 60)[0]
    if pe + 24 > len(data) or data[pe:pe + 4] != b"PE\0\0":
        raise Refused("no PE header")
    machine, nsec = struct.unpack_from("<HH", data, pe + 4)
    opt_size = struct.unpack_from("<H", data, pe + 20)[0]
    opt = pe + 24
    if machine != 0x14C or opt_size < 136 or struct.unpack_from("<H", data, opt)[0] != 0x10B:
        raise Refused("not a 32-bit x86 program")
    if struct.unpack_from("<I", data, opt + 92)[0] < 5:
        raise Refused("no security directory entry")
    sections = []
    table = opt + opt_size
    for i in range(nsec):
        name, vsize, rva, raw_size, raw_off = struct.unpack_from("<8sIIII", data, table + 40 * i)
        if raw_off + raw_size > len(data):
            raise Refused("section %d ends past the file's end" % (i + 1))
        sections.append((name.rstrip(b"\0"), rva, raw_off, raw_size))
    return opt + 64, opt + 128, sections


def seal_offset(data, sections):
    """The seal block's offset: the magic, once, outside the resources (the
    payload there may carry other programs)."""
    hits = []
    for name, _, off, size in sections:
        if name == b".rsrc":
            continue
        at = data.find(MAGIC, off, off + size)
        while at >= 0:
            hits.append(at)
            at = data.find(MAGIC, at + 1, off + size)
    if not hits:
        raise Refused("no seal block: not an installer of this build")
    if len(hits) > 1:
        raise Refused("%d seal blocks" % len(hits))
    return hits[0]


def sealed_crc(data, length, zeroed):
    buf = bytearray(data[:length])
    for off, size in zeroed:
        buf[off:off + size] = bytes(size)
    return zlib.crc32(bytes(buf)) & 0xFFFFFFFF


def pe_checksum(data, checksum_offset):
    """The optional header's CheckSum of data (the field itself read as 0)."""
    buf = bytearray(data)
    buf[checksum_offset:checksum_offset + 4] = bytes(4)
    if len(buf) % 2:
        buf.append(0)
    total = sum(struct.unpack("<%dH" % (len(buf) // 2), buf))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return (total + len(data)) & 0xFFFFFFFF


def zeroed_ranges(checksum_off, security_off, seal_off):
    return [(checksum_off, 4), (security_off, 8), (seal_off + FIELDS, FIELDS)]


def seal(path):
    data = bytearray(open(path, "rb").read())
    checksum_off, security_off, sections = layout(data)
    if struct.unpack_from("<II", data, security_off) != (0, 0):
        raise Refused("already signed: seal before signing")
    off = seal_offset(data, sections)
    crc = sealed_crc(data, len(data), zeroed_ranges(checksum_off, security_off, off))
    struct.pack_into("<IIII", data, off + FIELDS, 1, len(data), crc, 0)
    struct.pack_into("<I", data, checksum_off, pe_checksum(bytes(data), checksum_off))
    folder = os.path.dirname(os.path.abspath(path))
    fd, tmp = tempfile.mkstemp(prefix=".seal-", dir=folder)
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        os.chmod(tmp, os.stat(path).st_mode & 0o7777)
        os.replace(tmp, path)
    except BaseException:
        if os.path.exists(tmp):
            os.unlink(tmp)
        raise


def check(path):
    """None when whole, else the reason."""
    data = open(path, "rb").read()
    try:
        checksum_off, security_off, sections = layout(data)
        off = seal_offset(data, sections)
    except Refused as e:
        return str(e)
    state, length, crc, spare = struct.unpack_from("<IIII", data, off + FIELDS)
    if (state, length, crc, spare) == (0, 0, 0, 0):
        return "not sealed"
    if state != 1 or spare:
        return "the seal itself is damaged"
    if len(data) < length:
        return "shorter than when it was sealed (%d of %d bytes)" % (len(data), length)
    if len(data) > length:
        sec_at, sec_size = struct.unpack_from("<II", data, security_off)
        if not sec_at or sec_at < length or sec_at > (length + 7) & ~7 or sec_at + sec_size != len(data):
            return "data after the sealed end that is not a signature"
    got = sealed_crc(data, length, zeroed_ranges(checksum_off, security_off, off))
    if got != crc:
        return "checksum %08x, sealed as %08x" % (got, crc)
    return None


def main(argv):
    args = argv[1:]
    checking = bool(args) and args[0] == "--check"
    if checking:
        args = args[1:]
    if len(args) != 1:
        print("usage: sealexe.py [--check] FILE.exe", file=sys.stderr)
        return 2
    path = args[0]
    if not os.path.isfile(path):
        print("sealexe.py: %s: no such file" % path, file=sys.stderr)
        return 2
    try:
        if checking:
            why = check(path)
            if why:
                print("sealexe.py: %s: %s" % (path, why), file=sys.stderr)
                return 1
            return 0
        seal(path)
    except Refused as e:
        print("sealexe.py: %s: %s" % (path, e), file=sys.stderr)
        return 2
    except OSError as e:
        print("sealexe.py: %s: %s" % (path, e.strerror or e), file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
