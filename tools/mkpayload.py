#!/usr/bin/env python3
"""Makes the payload resource: a 7z archive of a folder with bytes 0 and 1 exchanged.

mkpayload.py DIR OUT.7z          archive DIR into OUT.7z, write OUT.7z.swapped
mkpayload.py --swap-only IN OUT  exchange the first two bytes of IN into OUT
mkpayload.py --check-attributes LIST DIR   check an attribute list against DIR

The archive depends only on the folder's names, contents, modification times
and read-only marks: entries are sorted, access and creation times are left
out, Unix modes are normalised (a file its owner may not write stays
read-only), the thread count is fixed. With SOURCE_DATE_EPOCH set, every
modification time becomes that time.

A file DIR.attributes beside the folder marks files with the Windows
attributes a Linux folder cannot hold, one file a line:
    hidden,system  data/thumbs.db
    readonly       docs/licence.txt
(attributes hidden, system, readonly joined by commas, then the file's path
below DIR with "/" separators; "#" starts a comment line).
"""
import struct
import os
import shutil
import subprocess
import sys
import tempfile
import zlib


def swap(src, dst):
    with open(src, "rb") as f:
        data = bytearray(f.read())
    if len(data) >= 2:
        data[0], data[1] = data[1], data[0]
    tmp = dst + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, dst)


def stage(folder, dst):
    """Copies folder to dst with modes 0755 (folders) and 0644 (files) and the
    original (or SOURCE_DATE_EPOCH) modification times."""
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    epoch = int(epoch) if epoch else None
    dirs = []
    for root, subdirs, files in os.walk(folder):
        subdirs.sort()
        for d in subdirs:
            if os.path.islink(os.path.join(root, d)):
                sys.exit("payload entry %s is a link" % os.path.join(root, d))
        rel = os.path.relpath(root, folder)
        target = os.path.normpath(os.path.join(dst, rel))
        os.makedirs(target, exist_ok=True)
        dirs.append((root, target))
        for name in sorted(files):
            src = os.path.join(root, name)
            if os.path.islink(src) or not os.path.isfile(src):
                sys.exit("payload entry %s is a link or not a regular file" % src)
            t = os.path.join(target, name)
            shutil.copyfile(src, t)
            os.chmod(t, 0o644 if os.stat(src).st_mode & 0o200 else 0o444)
            m = epoch if epoch is not None else os.stat(src).st_mtime_ns / 1e9
            os.utime(t, ns=(int(m * 1e9),) * 2)
    for root, target in reversed(dirs):
        os.chmod(target, 0o755)
        m = epoch if epoch is not None else os.stat(root).st_mtime_ns / 1e9
        os.utime(target, ns=(int(m * 1e9),) * 2)


# Solid blocks: the installer decodes the blocks of an archive on several
# threads at once, each block whole, so their size bounds both the memory a
# block needs and how finely the work divides. Files that compress (programs,
# tables, texts) share blocks of up to 32 MB, where a large window still pays;
# already-compressed files (media, zip and gzip packs, installers) go into
# blocks of 4 MB, where a window would find almost nothing to reuse.
COMPRESSIBLE_BLOCK = "32m"
PACKED_BLOCK = "4m"
OPTIONS = ["-t7z", "-mx=5", "-m0=BCJ", "-m1=LZMA2", "-mmt=4", "-mtc=off", "-mta=off", "-scsUTF-8",
           "-bso0", "-bsp0"]


def already_compressed(path):
    """True for a file of 64 KiB or more whose first MiB deflate barely shrinks."""
    with open(path, "rb") as f:
        head = f.read(1 << 20)
    return len(head) >= 1 << 16 and len(zlib.compress(head, 1)) > 0.9 * len(head)


def sevenzip(folder, out, bounded_blocks=True, plain_header=False):
    """Archives the entries of folder into out (which must not exist).
    bounded_blocks=False gives the former layout: one solid block as far as a
    32-bit process allows. plain_header leaves the header uncompressed, so
    that attributes can be marked in it."""
    entries = sorted(os.listdir(folder))
    opts = OPTIONS + (["-mhc=off"] if plain_header else [])
    if not bounded_blocks:
        subprocess.run(["7zz", "a"] + opts + ["-ms=64m", out] + entries, cwd=folder, check=True)
        return
    packed = []
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(files):
            p = os.path.join(root, name)
            if already_compressed(p):
                packed.append(os.path.relpath(p, folder).replace(os.sep, "/"))
    with tempfile.TemporaryDirectory() as tmp:
        listing = os.path.join(tmp, "packed.txt")
        with open(listing, "w", encoding="utf-8") as f:
            f.write("".join(p + "\n" for p in packed))
        first = ["-x@" + listing] if packed else []
        # The folders and the compressible files, then the packed files as
        # new blocks of the same archive (7zz keeps the blocks it has).
        subprocess.run(["7zz", "a"] + opts + ["-ms=" + COMPRESSIBLE_BLOCK] + first + [out] +
                       entries, cwd=folder, check=True)
        if packed:
            subprocess.run(["7zz", "a"] + opts + ["-ms=" + PACKED_BLOCK, out,
                            "@" + listing], cwd=folder, check=True)


# ---- Windows attributes written into the archive's header ------------------
ATTRIBUTE_BITS = {"readonly": 0x1, "hidden": 0x2, "system": 0x4}


def read_attribute_list(path, folder):
    """{relative path: bits} from an attribute list; exits with a message on a fault."""
    marks = {}
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = line.split(None, 1)
            if len(parts) != 2:
                sys.exit("%s:%d: want ATTRIBUTES PATH, got %r" % (path, n, line))
            bits = 0
            for a in parts[0].lower().split(","):
                if a not in ATTRIBUTE_BITS:
                    sys.exit("%s:%d: unknown attribute %r (hidden, system or readonly)" % (path, n, a))
                bits |= ATTRIBUTE_BITS[a]
            rel = parts[1].strip().replace("\\", "/")
            full = os.path.join(folder, *rel.split("/"))
            if rel.startswith("/") or ".." in rel.split("/") or not os.path.isfile(full):
                sys.exit("%s:%d: no file %r in the payload" % (path, n, rel))
            marks[rel] = marks.get(rel, 0) | bits
    return marks


def read_number(b, i):
    """A 7z NUMBER at b[i]: (value, next index)."""
    first = b[i]
    mask, extra = 0x80, 0
    while extra < 8 and first & mask:
        extra += 1
        mask >>= 1
    value = int.from_bytes(b[i + 1:i + 1 + extra], "little")
    if extra < 8:
        value |= (first & (mask - 1)) << (8 * extra)
    return value, i + 1 + extra


def files_info(header, count_hint):
    """(names, attribute offsets) of the files-info part of a plain header: the
    one offset from which the property list reads to the header's end."""
    for start in range(len(header) - 3, 0, -1):
        if header[start] != 0x05:
            continue
        try:
            n, i = read_number(header, start + 1)
            if n != count_hint:
                continue
            names = attrs = None
            while True:
                pid, i = read_number(header, i)
                if pid == 0:
                    break
                size, i = read_number(header, i)
                data = header[i:i + size]
                if pid == 0x11 and data[:1] == b"\0":
                    names = data[1:].decode("utf-16-le").split("\0")[:-1]
                elif pid == 0x15:
                    attrs = (i, data)
                i += size
            if i == len(header) - 1 and header[i] == 0 and names and len(names) == n and attrs:
                return names, attrs
        except (IndexError, UnicodeDecodeError):
            continue
    return None


def mark_attributes(archive_path, marks, entry_count):
    """Sets the listed attribute bits in the archive's (uncompressed) header."""
    with open(archive_path, "rb") as f:
        data = bytearray(f.read())
    offset, size = struct.unpack_from("<QQ", data, 12)
    h0 = 32 + offset
    header = bytes(data[h0:h0 + size])
    if header[:1] != b"\x01":
        sys.exit("archive header is not plain: cannot mark attributes")
    found = files_info(header, entry_count)
    if not found:
        sys.exit("archive header: files not found, cannot mark attributes")
    names, (at, adata) = found
    if adata[0] != 1 or adata[1] != 0:
        sys.exit("archive header: attributes not stored for every entry")
    index = {name.replace("\\", "/"): k for k, name in enumerate(names)}
    for rel, bits in marks.items():
        k = index.get(rel)
        if k is None:
            sys.exit("attribute list names %r, which is not in the archive" % rel)
        pos = h0 + at + 2 + 4 * k
        value = struct.unpack_from("<I", data, pos)[0]
        struct.pack_into("<I", data, pos, value | bits)
    struct.pack_into("<I", data, 28, zlib.crc32(bytes(data[h0:h0 + size])))
    struct.pack_into("<I", data, 8, zlib.crc32(bytes(data[12:32])))
    tmp = archive_path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, archive_path)


def archive(folder, out):
    out = os.path.abspath(out)
    os.makedirs(os.path.dirname(out), exist_ok=True)
    if os.path.exists(out):
        os.remove(out)
    if not os.listdir(folder):
        sys.exit("payload folder %s is empty" % folder)
    with tempfile.TemporaryDirectory(dir=os.path.dirname(out)) as tmp:
        staged = os.path.join(tmp, "payload")
        stage(folder, staged)
        listing = folder.rstrip("/\\") + ".attributes"
        marks = read_attribute_list(listing, staged) if os.path.isfile(listing) else {}
        sevenzip(staged, out, plain_header=bool(marks))
        if marks:
            count = sum(len(d) + len(f) for _, d, f in os.walk(staged))
            mark_attributes(out, marks, count)
    swap(out, out + ".swapped")


def main(argv):
    if len(argv) == 4 and argv[1] == "--swap-only":
        swap(argv[2], argv[3])
    elif len(argv) == 4 and argv[1] == "--check-attributes":
        read_attribute_list(argv[2], argv[3])
    elif len(argv) == 3:
        archive(argv[1], argv[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
