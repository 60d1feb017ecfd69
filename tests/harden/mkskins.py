#!/usr/bin/env python3
"""mkskins.py SKIN.zip OUTDIR: damaged copies of a skin package.

  trunc            the package cut short (no central directory)
  inflate_layout   the layout's deflate data damaged
  inflate_image    the first page background's deflate data damaged
  bad_xml          the layout cut in the middle of a tag
  bad_image        the first page background replaced by bytes that are no picture
  bad_svg          a button's SVG replaced by text that does not parse
  huge_svg         a button's SVG with a width and height of 10^9
  huge_png         the first page background claiming 30000 x 30000 pixels
  huge_layout      the window and a control with sizes of 100000
  huge_entry       the layout's entry claiming an uncompressed size near 4 GiB
"""
import os
import re
import struct
import sys
import zipfile
import zlib

LAYOUT = "Layout/Layout.xml"
BACKGROUND = "Image/BkViewInit.png"
SVG = "Image/BtnInstall.svg"


def read(src):
    with zipfile.ZipFile(src) as z:
        return [(i, z.read(i.filename)) for i in z.infolist()]


def write(path, entries, replace=None):
    replace = replace or {}
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for info, data in entries:
            zi = zipfile.ZipInfo(info.filename, date_time=info.date_time)
            zi.compress_type = zipfile.ZIP_STORED if info.is_dir() else zipfile.ZIP_DEFLATED
            z.writestr(zi, replace.get(info.filename, data))


def damage_entry(path, name):
    data = bytearray(open(path, "rb").read())
    with zipfile.ZipFile(path) as z:
        info = z.getinfo(name)
    off = info.header_offset
    n, m = struct.unpack_from("<HH", data, off + 26)
    start = off + 30 + n + m
    for i in range(start + info.compress_size // 3, start + info.compress_size // 3 + 16):
        data[i] ^= 0xA5
    open(path, "wb").write(data)


def huge_entry(path, name):
    data = bytearray(open(path, "rb").read())
    with zipfile.ZipFile(path) as z:
        info = z.getinfo(name)
    struct.pack_into("<I", data, info.header_offset + 22, 0xFFFFFFF0)
    p = data.find(b"PK\x01\x02")
    while p >= 0:
        n = struct.unpack_from("<H", data, p + 28)[0]
        if data[p + 46:p + 46 + n].decode() == name:
            struct.pack_into("<I", data, p + 24, 0xFFFFFFF0)
        p = data.find(b"PK\x01\x02", p + 4)
    open(path, "wb").write(data)


def png(width, height):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(b"\0" * 64)) + \
        chunk(b"IEND", b"")


def main():
    src, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    entries = read(src)
    files = dict((i.filename, d) for i, d in entries)
    p = lambda n: os.path.join(out, n + ".zip")

    whole = open(src, "rb").read()
    open(p("trunc"), "wb").write(whole[: len(whole) * 55 // 100])
    write(p("inflate_layout"), entries)
    damage_entry(p("inflate_layout"), LAYOUT)
    write(p("inflate_image"), entries)
    damage_entry(p("inflate_image"), BACKGROUND)
    layout = files[LAYOUT]
    cut = layout.find(b"<", len(layout) // 2)
    write(p("bad_xml"), entries, {LAYOUT: layout[: cut + 4]})
    write(p("bad_image"), entries, {BACKGROUND: b"this is not a picture\0\x89PNG" * 50})
    write(p("bad_svg"), entries, {SVG: b"<svg width='10' height=<<path d='M 0 0 L 1e999 z"})
    svg = re.sub(rb'width="[^"]*"', b'width="1000000000"', files[SVG], count=1)
    svg = re.sub(rb'height="[^"]*"', b'height="1000000000"', svg, count=1)
    write(p("huge_svg"), entries, {SVG: svg})
    write(p("huge_png"), entries, {BACKGROUND: png(30000, 30000)})
    big = re.sub(rb'(<Window[^>]*?size=")[^"]*"', rb'\g<1>100000,100000"', layout, count=1)
    big = re.sub(rb'(<(?!Window)[A-Za-z]+[^>]*?width=")[^"]*"', rb'\g<1>100000"', big, count=1)
    write(p("huge_layout"), entries, {LAYOUT: big})
    write(p("huge_entry"), entries)
    huge_entry(p("huge_entry"), LAYOUT)


if __name__ == "__main__":
    main()
