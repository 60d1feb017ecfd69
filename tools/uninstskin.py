#!/usr/bin/env python3
"""The part of a skin package the uninstaller's window draws from.

  uninstskin.py SKIN.zip OUT.zip

OUT.zip gets Layout/Uninstall.xml, the files it includes and the pictures they
name (a PNG with its @125 ... @200 variants), with the entries' times kept.
Exit 0 when written; 3 when the package has no Layout/Uninstall.xml (nothing
is written: the uninstaller then uses its plain dialogs); 2 on a package that
cannot be read.
"""
import os
import re
import sys
import zipfile

LAYOUT = "Layout/Uninstall.xml"
SCALES = ("@125", "@150", "@175", "@200")


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    src, out = sys.argv[1:]
    try:
        z = zipfile.ZipFile(src)
    except (OSError, zipfile.BadZipFile) as e:
        print(f"uninstskin: {src}: not a usable ZIP package ({e})", file=sys.stderr)
        return 2
    with z:
        names = {i.filename: i for i in z.infolist()}
        if LAYOUT not in names:
            return 3
        wanted, todo = set(), [LAYOUT]
        while todo:
            name = todo.pop()
            if name in wanted or name not in names:
                continue
            wanted.add(name)
            if not name.lower().endswith(".xml"):
                continue
            text = z.read(name).decode("utf-8", "replace")
            for inc in re.findall(r'<Include\s+source="([^"]+)"', text):
                todo.append(inc)
            for pic in set(re.findall(r"(Image/[^'\"\s]+)", text)):
                todo.append(pic)
                stem, ext = os.path.splitext(pic)
                todo.extend(stem + s + ext for s in SCALES)
        dirs = sorted({n.rsplit("/", 1)[0] + "/" for n in wanted if "/" in n})
        tmp = out + ".part"
        with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED) as o:
            for d in dirs:
                info = names.get(d) or zipfile.ZipInfo(d, names[LAYOUT].date_time)
                o.writestr(info, b"")
            for n in sorted(wanted):
                src_info = names[n]
                info = zipfile.ZipInfo(n, src_info.date_time)
                info.compress_type = zipfile.ZIP_DEFLATED
                info.external_attr = src_info.external_attr
                o.writestr(info, z.read(n))
        os.replace(tmp, out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
