#!/usr/bin/env python3
"""Builds the skin package: layout and font table (UTF-8, CRLF), the page
backgrounds rendered from SVG designs at the five DPI sizes, the SVG sprites,
the product's mark, the optional completion picture, the window icon, and the
ZIP of it all.

mkskin.py --src DIR --work DIR --zip OUT.zip --ico OUT.ico --name TEXT
          [--mark PRODUCT.ico] [--inputs INPUTS.json] [--languages BUNDLE]
mkskin.py --check [--inputs INPUTS.json] [--languages BUNDLE]
          (checks the inputs only: exit code 2 and one line on stderr when they are refused)

Without inputs the skin is neutral: the product's name and mark (the largest
picture of --mark) on the first page, a plain progress page, a completion page
with the name and no picture. INPUTS.json (UTF-8) may give, each optional:
  global_skin_tagline          text under the name on the first page
  global_skin_features         list of short texts in one line below it
  global_skin_slide_titles     list: one progress slide per title (shown in turn)
  global_skin_slide_texts      list: the line under each slide's title
  global_skin_licence_note     small text at the foot of the first page
  global_skin_complete_text    text on the completion page
  global_skin_complete_picture path of a PNG or JPEG picture for the completion page
  global_skin_complete_code    an address drawn as a square code picture instead
  art                          "frames": picture frames drawn as the mark
  startup_control              name of the start-with-Windows box (CheckAutoStartup)
A text or list drawn into a picture (tagline, features, slides, licence note)
may instead be an object keyed by language tag ({"zh-CN": ..., "en-US": ...}),
one entry for every language of --languages (the compiled language tables the
installer carries). A picture whose texts differ from those of the first
language (zh-CN when carried) is also made per language, as
Image/<tag>/<name>, which the window takes in that language.
The layout source keeps a block <!--if KEY--> ... <!--end KEY--> only when
KEY is given, <!--if no_KEY--> ... when it is not (complete_picture stands for
either picture input, slides for two slides or more).
"""
import argparse
import concurrent.futures
import base64
import json
import os
import re
import struct
import shutil
import subprocess
import sys
import zipfile

SCALES = (100, 125, 150, 175, 200)
FONT = "WenQuanYi Micro Hei, Microsoft YaHei, sans-serif"
GREEN0, GREEN1 = "#2FC48A", "#5BDDA4"


def run(*cmd, **kw):
    subprocess.run(cmd, check=True, **kw)


def smaller_png(path):
    """Encodes a PNG again, losslessly, with the strongest deflate and the Paeth
    filter on every row (a third smaller for the rendered gradients), and with
    no ancillary chunks; keeps whichever of the two is smaller."""
    tmp = path + ".small.png"
    run(CONVERT, path, "-strip", "-define", "png:exclude-chunks=all", "-quality", "94", tmp)
    if os.path.getsize(tmp) < os.path.getsize(path):
        os.replace(tmp, path)
    else:
        os.remove(tmp)


def write_ico(pngs, bmp_ico, out):
    """An icon file: the small sizes as ImageMagick wrote them (bitmaps) in
    bmp_ico, the 256-pixel one as the PNG itself (an uncompressed 256-pixel
    bitmap alone is 256 KB). Windows reads PNG entries from Vista on."""
    data = open(bmp_ico, "rb").read()
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1:
        raise SystemExit(f"mkskin: {bmp_ico} is not an icon file")
    entries = []
    for i in range(count):
        w, h, colors, res, planes, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        if w == 0 and h == 0:
            continue  # 256 pixels: replaced by the PNG below
        entries.append(((w, h, colors, res, planes, bits), data[offset:offset + size]))
    big = open(pngs[256], "rb").read()
    entries.append(((0, 0, 0, 0, 1, 32), big))
    head = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    table, body = b"", b""
    for (w, h, colors, res, planes, bits), blob in entries:
        table += struct.pack("<BBBBHHII", w, h, colors, res, planes, bits, len(blob), offset + len(body))
        body += blob
    tmp = out + ".part"
    with open(tmp, "wb") as f:
        f.write(head + table + body)
    os.replace(tmp, out)


# ---- page backgrounds (600 x 460 designs) -------------------------------------------------
def page(body, hero=True):
    # Rounded window, white body; a green hero on the pages that have one.
    hero_part = ""
    if hero:
        hero_part = f"""
  <clipPath id="top"><rect x="0" y="0" width="600" height="228"/></clipPath>
  <g clip-path="url(#win)">
    <rect x="0" y="0" width="600" height="228" fill="url(#hero)"/>
    <circle cx="540" cy="-20" r="170" fill="#FFFFFF" fill-opacity="0.08"/>
    <circle cx="610" cy="170" r="110" fill="#FFFFFF" fill-opacity="0.07"/>
    <circle cx="-30" cy="210" r="120" fill="#FFFFFF" fill-opacity="0.06"/>
    <path d="M0 200 C 150 240, 420 170, 600 214 L600 228 L0 228 Z" fill="#FFFFFF" fill-opacity="0.14"/>
  </g>"""
    return f"""<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="600" height="460" viewBox="0 0 600 460">
  <defs>
    <linearGradient id="hero" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="{GREEN0}"/><stop offset="1" stop-color="{GREEN1}"/>
    </linearGradient>
    <linearGradient id="soft" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#EFFBF5"/><stop offset="1" stop-color="#FFFFFF"/>
    </linearGradient>
    <clipPath id="win"><rect x="0" y="0" width="600" height="460" rx="6"/></clipPath>
  </defs>
  <rect x="0" y="0" width="600" height="460" rx="6" fill="#FFFFFF"/>{hero_part}
  <g clip-path="url(#win)">{body}
  </g>
</svg>
"""


def photo_glyph(x, y, s, fg="#FFFFFF", op=1.0):
    # A picture frame with a sun and hills: the product's mark.
    return f"""
    <g transform="translate({x},{y}) scale({s})" fill-opacity="{op}">
      <rect x="0" y="0" width="64" height="52" rx="10" fill="{fg}" fill-opacity="{0.22 * op}"/>
      <rect x="6" y="6" width="52" height="40" rx="6" fill="{fg}"/>
      <circle cx="22" cy="19" r="5" fill="{GREEN0}"/>
      <path d="M10 42 L26 26 L35 35 L43 28 L54 42 Z" fill="{GREEN1}"/>
    </g>"""


def esc(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def picture_mark(x, y, size, uri):
    # The product's own mark: its icon's largest picture.
    return f'\n    <image x="{x}" y="{y}" width="{size}" height="{size}" href="{uri}" xlink:href="{uri}"/>'


class Art:
    """Where the mark comes from: the product's icon, or drawn picture frames."""

    def __init__(self, frames, mark_uri):
        self.frames, self.uri = frames, mark_uri

    def header(self):
        if self.frames:
            return photo_glyph(84, 74, 1.35)
        return picture_mark(92, 70, 80, self.uri) if self.uri else ""

    def slide(self, i):
        if not self.frames:
            return picture_mark(260, 50, 80, self.uri) if self.uri else ""
        # A different arrangement of frames per slide.
        return [
            photo_glyph(230, 48, 2.1),
            photo_glyph(150, 70, 1.3, op=0.75) + photo_glyph(236, 44, 2.0) + photo_glyph(378, 70, 1.3, op=0.75),
            photo_glyph(250, 50, 1.55) + f'<circle cx="300" cy="86" r="70" fill="none" stroke="#FFFFFF" stroke-opacity="0.35" stroke-width="2"/>',
        ][i % 3]


def bk_init(name, art, inputs):
    x = 186 if art.header() else 60
    body = art.header() + f"""
    <text x="{x}" y="118" font-family="{FONT}" font-size="34" font-weight="bold" fill="#FFFFFF">{esc(name)}</text>"""
    tagline = inputs.get("global_skin_tagline")
    if tagline:
        body += f"""
    <text x="{x + 2}" y="150" font-family="{FONT}" font-size="15" fill="#FFFFFF" fill-opacity="0.92">{esc(tagline)}</text>"""
    features = inputs.get("global_skin_features") or []
    if features:
        line = "  ·  ".join(features)
        body += f"""
    <text x="{x + 2}" y="{180 if tagline else 150}" font-family="{FONT}" font-size="12" fill="#FFFFFF" fill-opacity="0.9" xml:space="preserve">{esc(line)}</text>"""
    note = inputs.get("global_skin_licence_note")
    if note:
        body += f"""
    <text x="300" y="446" text-anchor="middle" font-family="{FONT}" font-size="11" fill="#B4B4B4">{esc(note)}</text>"""
    return page(body)


def bk_install(i, slides, art, name):
    # One slide per configured title; without any, the product's mark alone.
    if not slides:
        return page(art.slide(0) + f"""
    <text x="300" y="190" text-anchor="middle" font-family="{FONT}" font-size="26" font-weight="bold" fill="#FFFFFF">{esc(name)}</text>""")
    title, sub = slides[i % len(slides)]
    n = len(slides)
    dots = "" if n < 2 else "".join(
        f'<circle cx="{300 - (n - 1) * 9 + k * 18}" cy="274" r="4" fill="{GREEN0 if k == i % n else "#D5E9DF"}"/>'
        for k in range(n))
    body = art.slide(i) + f"""
    <text x="300" y="190" text-anchor="middle" font-family="{FONT}" font-size="26" font-weight="bold" fill="#FFFFFF">{esc(title)}</text>
    <text x="300" y="216" text-anchor="middle" font-family="{FONT}" font-size="14" fill="#FFFFFF" fill-opacity="0.92">{esc(sub)}</text>
    {dots}"""
    return page(body)


def bk_complete(framed, title_in_picture, title="安装完成"):
    body = f"""
    <rect x="0" y="0" width="600" height="44" fill="url(#soft)"/>
    <rect x="0" y="44" width="600" height="1" fill="#EAF2EE"/>
    <circle cx="252" cy="92" r="16" fill="{GREEN0}"/>
    <path d="M244.5 92 L250 97.5 L260 87" fill="none" stroke="#FFFFFF" stroke-width="3" stroke-linecap="round" stroke-linejoin="round"/>"""
    # The drawn skin keeps its title in the picture; the default one has it as
    # a text of the layout (CompleteTitle).
    if title_in_picture:
        body += f"""
    <text x="278" y="100" font-family="{FONT}" font-size="20" font-weight="bold" fill="#333333">{esc(title)}</text>"""
    if framed:
        body += '\n    <rect x="214.5" y="142.5" width="171" height="171" rx="8" fill="#FFFFFF" stroke="#E4ECE8"/>'
    return page(body, hero=False)


# ---- sprites ----------------------------------------------------------------------------------------
def svg(w, h, body, defs=""):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">'
            f'<defs>{defs}</defs>{body}</svg>\n')


def grad(id_, a, b):
    return (f'<linearGradient id="{id_}" x1="0" y1="0" x2="1" y2="0">'
            f'<stop offset="0" stop-color="{a}"/><stop offset="1" stop-color="{b}"/></linearGradient>')


def btn_install():
    states = [("n", "#2FC48A", "#52D99E"), ("h", "#3DD198", "#6AE6B2"), ("p", "#25AE77", "#40C68B"),
              ("d", "#C8D2CD", "#C8D2CD")]
    defs = "".join(grad(s, a, b) for s, a, b in states)
    body = "".join(f'<rect x="{216 * k + 2}" y="1" width="212" height="34" rx="17" fill="url(#{s})"/>'
                   for k, (s, _, _) in enumerate(states))
    return svg(864, 36, body, defs)


def check_box():
    # Six 14-pixel cells; each box sits 2 pixels into its cell, so the 18-
    # and 25-pixel cells of 125 % and 175 % never cut it.
    out = []
    styles = [("#FFFFFF", "#C9CFCC", False), ("#FFFFFF", GREEN0, False), ("#EAFBF3", "#25AE77", False),
              (GREEN0, GREEN0, True), ("#45D69B", "#45D69B", True), ("#25AE77", "#25AE77", True)]
    for k, (fill, stroke, tick) in enumerate(styles):
        x = 14 * k + 2
        out.append(f'<rect x="{x + 0.5}" y="1.5" width="10" height="10" rx="2" fill="{fill}" stroke="{stroke}"/>')
        if tick:
            out.append(f'<path d="M{x + 2.6} 6.6 L{x + 4.7} 8.7 L{x + 8.6} 4.4" fill="none" stroke="#FFFFFF" '
                       f'stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"/>')
    return svg(84, 14, "".join(out))


def path_frame(w, cell):
    body = (f'<rect x="0.5" y="0.5" width="{cell - 1}" height="31" rx="4" fill="#FFFFFF" stroke="#DADFDC"/>'
            f'<rect x="{cell + 0.5}" y="0.5" width="{w - cell - 1}" height="31" rx="4" fill="#FFFFFF" stroke="{GREEN0}"/>')
    return svg(w, 32, body)


def edit_path_bk():
    body = (f'<rect x="0.5" y="0.5" width="847" height="33" rx="4" fill="#FFFFFF" stroke="#DADFDC"/>'
            f'<rect x="848.5" y="0.5" width="847" height="33" rx="4" fill="#FFFFFF" stroke="{GREEN0}"/>')
    return svg(1696, 34, body)


def select_path():
    out = []
    for k, (bg, fg) in enumerate([("#F6F8F7", "#9AA19D"), ("#EAFBF3", GREEN0), ("#D7F4E6", "#25AE77"),
                                  ("#F6F8F7", "#C8CCCA")]):
        x = 38 * k
        out.append(f'<path d="M{x + 1} 1 H{x + 33} A3 3 0 0 1 {x + 36} 4 V28 A3 3 0 0 1 {x + 33} 31 H{x + 1} Z" fill="{bg}"/>')
        out.append(f'<rect x="{x + 0.5}" y="7" width="1" height="18" fill="#E3E7E5"/>')
        out.append(f'<path d="M{x + 11} 11 H{x + 17} L{x + 19} 13 H{x + 27} V23 H{x + 11} Z" fill="none" '
                   f'stroke="{fg}" stroke-width="1.5" stroke-linejoin="round"/>')
    return svg(152, 34, "".join(out))


def caption_btn(close):
    glyph = ('<path d="M8.5 8.5 L15.5 15.5 M15.5 8.5 L8.5 15.5" stroke="#FFFFFF" stroke-width="1.6" stroke-linecap="round"/>'
             if close else '<path d="M8 12 H16" stroke="#FFFFFF" stroke-width="1.6" stroke-linecap="round"/>')
    return svg(24, 24, f'<circle cx="12" cy="12" r="11" fill="#000000" fill-opacity="0.2"/>{glyph}')


def progress(w, fore):
    if fore:
        return svg(w, 16, f'<rect x="0" y="4" width="{w}" height="8" rx="4" fill="url(#g)"/>',
                   grad("g", GREEN0, GREEN1))
    return svg(w, 16, f'<rect x="0" y="4" width="{w}" height="8" rx="4" fill="#E6EEEA"/>')


def icon(size=16):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" viewBox="0 0 16 16">'
            f'<defs>{grad("g", GREEN0, GREEN1)}</defs>'
            '<rect x="0.5" y="0.5" width="15" height="15" rx="3.5" fill="url(#g)"/>'
            '<rect x="3" y="4" width="10" height="8" rx="1.5" fill="#FFFFFF"/>'
            f'<circle cx="6" cy="6.7" r="1.1" fill="{GREEN0}"/>'
            f'<path d="M3.8 11.2 L7 8.2 L8.8 9.8 L10.4 8.6 L12.2 11.2 Z" fill="{GREEN1}"/></svg>\n')


# ---- package ---------------------------------------------------------------------------------------
def crlf(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n").encode("utf-8")


def fail(msg):
    sys.stderr.write(f"mkskin: {msg}\n")
    sys.exit(2)


def read_inputs(path):
    if not path:
        return {}
    try:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
    except (OSError, ValueError) as e:
        fail(f"skin inputs {path} cannot be read: {e}")
    if not isinstance(data, dict):
        fail(f"skin inputs {path}: not an object of named values")
    for k, v in data.items():
        lists = k in LIST_INPUTS
        per_language = isinstance(v, dict) and k in PICTURE_INPUTS
        for tag, x in (v.items() if per_language else [(None, v)]):
            where = f"skin input {k}" + (f" ({tag})" if tag else "")
            if lists and not (isinstance(x, list) and all(isinstance(y, str) for y in x)):
                fail(f"{where} must be a list of texts" + ("" if per_language else " or an object of them by language"))
            if not lists and not isinstance(x, str):
                fail(f"{where} must be a text" + ("" if per_language or k not in PICTURE_INPUTS else " or an object of texts by language"))
    return data


def inputs_for(data, tag, languages):
    """The inputs with each per-language value replaced by the entry of tag."""
    out = {}
    for k, v in data.items():
        if isinstance(v, dict):
            if not languages:
                fail(f"skin input {k} gives texts by language: the language tables (--languages) are needed")
            unknown = sorted(set(v) - set(languages))
            if unknown:
                fail(f"skin input {k} has a text for {unknown[0]}, which is not a carried language ({', '.join(languages)})")
            if tag not in v:
                fail(f"skin input {k} has no text for {tag}")
            v = v[tag]
        out[k] = v
    titles = out.get("global_skin_slide_titles") or []
    texts = out.get("global_skin_slide_texts") or []
    if len(texts) > len(titles):
        fail("global_skin_slide_texts has more lines than global_skin_slide_titles has slides"
             + (f" ({tag})" if tag else ""))
    out["slides"] = [(t, texts[k] if k < len(texts) else "") for k, t in enumerate(titles)]
    return out


def reference_value(text):
    """A value as a skin's "%{key|name=value}" reference holds it."""
    return "".join("\\" + c if c in "\\|}" else c for c in text)


def unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            out.append({"n": "\n", "r": "\r", "t": "\t", "s": " ", "\\": "\\"}.get(text[i + 1], text[i + 1]))
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


def read_languages(path):
    """The compiled language tables: [(tag, {key: text})] in the publisher's order."""
    if not path:
        return []
    try:
        lines = open(path, encoding="utf-8").read().splitlines()
    except (OSError, ValueError) as e:
        fail(f"language tables {path} cannot be read: {e}")
    tables = []
    for line in lines:
        t = line.strip()
        if not t or t.startswith("#"):
            continue
        if t.startswith("[") and t.endswith("]"):
            tables.append((t[1:-1], {}))
        elif " = " in t and tables:
            k, v = t.split(" = ", 1)
            tables[-1][1][k.strip()] = unescape(v.strip())
        elif t.endswith(" =") and tables:
            tables[-1][1][t[:-2].strip()] = ""
        else:
            fail(f"language tables {path}: not a compiled bundle line: {t}")
    if not tables:
        fail(f"language tables {path}: no table")
    return tables


def largest_icon_picture(ico, work):
    # The icon's biggest entry as a PNG file (ImageMagick picks it by index).
    with open(ico, "rb") as f:
        head = f.read(6)
        if len(head) < 6 or struct.unpack("<HHH", head)[:2] != (0, 1):
            fail(f"--mark is not an icon file: {ico}")
        count = struct.unpack("<H", head[4:6])[0]
        best, best_size = 0, -1
        for k in range(count):
            e = f.read(16)
            if len(e) < 16:
                fail(f"--mark is a damaged icon file: {ico}")
            size = (e[0] or 256) * (e[1] or 256)
            if size > best_size:
                best, best_size = k, size
    out = os.path.join(work, "mark.png")
    run(CONVERT, f"{ico}[{best}]", "-strip", "png32:" + out)
    return out


def keep_blocks(layout, given):
    # <!--if KEY--> ... <!--end KEY-->: kept (without the markers) when KEY is given.
    def one(m):
        key = m.group(1)
        keep = key[3:] not in given if key.startswith("no_") else key in given
        return m.group(2) if keep else ""
    return re.sub(r"[ \t]*<!--if (\w+)-->\n?(.*?)[ \t]*<!--end \1-->\n?", one, layout, flags=re.S)


LIST_INPUTS = ("global_skin_features", "global_skin_slide_titles", "global_skin_slide_texts")
# Inputs drawn into the pictures: these may be given per language.
PICTURE_INPUTS = ("global_skin_tagline", "global_skin_licence_note") + LIST_INPUTS


CONVERT = "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else "convert"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--check", action="store_true", help="check the inputs only")
    ap.add_argument("--src")
    ap.add_argument("--work")
    ap.add_argument("--zip")
    ap.add_argument("--ico")
    ap.add_argument("--name")
    ap.add_argument("--mark", help="the product's icon (.ico), drawn as its mark")
    ap.add_argument("--inputs", help="the skin inputs (JSON)")
    ap.add_argument("--languages", help="the compiled language tables the installer carries")
    a = ap.parse_args()
    raw_inputs = read_inputs(a.inputs)
    tables = read_languages(a.languages)
    tags = [t for t, _ in tables]
    # The plain pictures speak the first language (zh-CN when carried).
    base_tag = "zh-CN" if "zh-CN" in tags else (tags[0] if tags else None)
    inputs = inputs_for(raw_inputs, base_tag, tags)
    for tag in tags:
        inputs_for(raw_inputs, tag, tags)
    if a.check:
        return 0
    for k in ("src", "work", "zip", "ico", "name"):
        if getattr(a, k) is None:
            ap.error(f"--{k} is required")
    work = a.work
    img = os.path.join(work, "Image")
    os.makedirs(img, exist_ok=True)
    os.makedirs(os.path.join(work, "design"), exist_ok=True)
    files = {}  # entry name -> bytes

    frames = inputs.get("art") == "frames"
    mark_png = largest_icon_picture(a.mark, work) if a.mark and not frames else None
    mark_uri = ""
    if mark_png:
        mark_uri = "data:image/png;base64," + base64.b64encode(open(mark_png, "rb").read()).decode("ascii")
        files["Image/Icon.png"] = open(mark_png, "rb").read()
    art = Art(frames, mark_uri)

    # The completion picture: a file of the product's, or a square code of an address.
    picture = None
    if inputs.get("global_skin_complete_code"):
        qr = os.path.join(work, "qr.png")
        run("qrencode", "-o", qr, "-s", "10", "-m", "2", "-l", "M", inputs["global_skin_complete_code"])
        jpg = os.path.join(img, "QuickMark.jpg")
        run(CONVERT, qr, "-filter", "point", "-resize", "430x430!", "-quality", "92", "-strip", jpg)
        picture = jpg
        bmp = os.path.join(img, "QRCode_appdownload.png")
        run(CONVERT, qr, "-filter", "point", "-resize", "400x400!", "-strip", bmp)
        files["Image/QRCode_appdownload.bmp"] = open(bmp, "rb").read()  # PNG data, as shipped
    elif inputs.get("global_skin_complete_picture"):
        src = inputs["global_skin_complete_picture"]
        if not os.path.isfile(src):
            fail(f"global_skin_complete_picture: no such file: {src}")
        magic = open(src, "rb").read(8)
        if not (magic.startswith(b"\x89PNG") or magic.startswith(b"\xff\xd8")):
            fail(f"global_skin_complete_picture is not a PNG or JPEG picture: {src}")
        jpg = os.path.join(img, "QuickMark.jpg")
        run(CONVERT, src, "-resize", "430x430", "-background", "white", "-gravity", "center",
            "-extent", "430x430", "-quality", "92", "-strip", jpg)
        picture = jpg
    if picture:
        files["Image/QuickMark.jpg"] = open(picture, "rb").read()

    given = {k for k, v in inputs.items() if v}
    if picture:
        given.add("complete_picture")
    if len(inputs["slides"]) > 1:
        given.add("slides")
    layout = open(os.path.join(a.src, "Layout", "Layout.xml.in"), encoding="utf-8").read()
    layout = keep_blocks(layout, given)
    values = {
        "@ZIN_DISPLAY_NAME@": esc(a.name),
        # The name as a value inside a "%{key|product=...}" reference.
        "@ZIN_DISPLAY_NAME_VALUE@": esc(reference_value(a.name)),
        "@ZIN_COMPLETE_TEXT@": esc(inputs.get("global_skin_complete_text", "")),
        "@ZIN_STARTUP_CONTROL@": esc(inputs.get("startup_control") or "CheckAutoStartup"),
        "@ZIN_ICON_IMAGE@": "Image/Icon.png" if mark_png else "Image/Icon.svg",
    }
    for k, v in values.items():
        layout = layout.replace(k, v)
    left = re.search(r"@ZIN_\w+@", layout)
    if left:
        fail(f"layout source names an unknown value {left.group(0)}")
    files["Layout/Layout.xml"] = crlf(layout)
    # The uninstaller's window, from the same values.
    uninst_src = os.path.join(a.src, "Layout", "Uninstall.xml.in")
    if os.path.isfile(uninst_src):
        uninst = keep_blocks(open(uninst_src, encoding="utf-8").read(), given)
        for k, v in values.items():
            uninst = uninst.replace(k, v)
        left = re.search(r"@ZIN_\w+@", uninst)
        if left:
            fail(f"uninstaller layout source names an unknown value {left.group(0)}")
        files["Layout/Uninstall.xml"] = crlf(uninst)
    files["font.xml"] = crlf(open(os.path.join(a.src, "font.xml"), encoding="utf-8").read())

    def designs_for(tag, texts):
        title = dict(tables).get(tag, {}).get("skin.complete_title", "安装完成") if tag else "安装完成"
        d = {"BkViewInit": bk_init(a.name, art, texts),
             "BkViewComplete": bk_complete(picture is not None, frames, title)}
        for i in range(3):
            d[f"InstallBk{i}"] = bk_install(i, texts["slides"], art, a.name)
        return d

    designs = designs_for(base_tag, inputs)
    jobs = []

    def add_jobs(sub, stem, text):
        folder = os.path.join(work, "design", sub)
        os.makedirs(folder, exist_ok=True)
        os.makedirs(os.path.join(img, sub), exist_ok=True)
        src = os.path.join(folder, stem + ".svg")
        open(src, "w", encoding="utf-8").write(text)
        for s in SCALES:
            name = f"{stem}.png" if s == 100 else f"{stem}@{s}.png"
            entry = "/".join(x for x in ("Image", sub, name) if x)
            jobs.append((src, s, os.path.join(img, sub, name), entry))

    for stem, text in designs.items():
        add_jobs("", stem, text)
    # A language whose texts differ gets its own pictures, only of those that differ.
    for tag in tags:
        if tag == base_tag:
            continue
        own = designs_for(tag, inputs_for(raw_inputs, tag, tags))
        for stem, text in own.items():
            if text != designs[stem]:
                add_jobs(tag, stem, text)

    def render(job):
        src, s, out, _ = job
        run("rsvg-convert", "-w", str(600 * s // 100), "-h", str(460 * s // 100), "-o", out, src)
        smaller_png(out)

    # One picture per job, on every core: the pictures do not depend on each other.
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
        list(pool.map(render, jobs))
    for _, _, out, entry in jobs:
        files[entry] = open(out, "rb").read()

    sprites = {
        "BtnInstall.svg": btn_install(), "CheckLicence.svg": check_box(), "BkPath.svg": path_frame(999, 500),
        "BtnSelectPath.svg": select_path(), "BtnMin.svg": caption_btn(False), "BtnClose.svg": caption_btn(True),
        "ProgressBk.svg": progress(460, False), "ProgressFore.svg": progress(262, True), "Icon.svg": icon(),
        "EditPathBk.svg": edit_path_bk(),
    }
    for name, text in sprites.items():
        files["Image/" + name] = text.encode("utf-8")

    # Window icon (resource 128) from the same design.
    sizes = (16, 24, 32, 48, 64, 256)
    pngs = {}
    for s in sizes:
        p = os.path.join(work, f"icon{s}.png")
        src = os.path.join(work, "design", "icon.svg")
        open(src, "w").write(icon(s))
        run("rsvg-convert", "-w", str(s), "-h", str(s), "-o", p, src)
        pngs[s] = p
    smaller_png(pngs[256])
    bmp_ico = os.path.join(work, "icon-small.ico")
    run(CONVERT, *(pngs[s] for s in sizes if s < 256), bmp_ico)
    write_ico(pngs, bmp_ico, a.ico)

    tmp = a.zip + ".part"
    with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED) as z:
        stamp = (2026, 1, 1, 0, 0, 0)
        for d in ("Image/", "Layout/"):
            z.writestr(zipfile.ZipInfo(d, stamp), b"")
        for name in sorted(files):
            info = zipfile.ZipInfo(name, stamp)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            z.writestr(info, files[name])
    os.replace(tmp, a.zip)
    return 0


if __name__ == "__main__":
    sys.exit(main())
