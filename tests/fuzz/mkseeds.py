#!/usr/bin/env python3
# Writes the starting corpus of the fuzz targets into corpus/<target>/ (run once;
# the files are kept in the repository). Needs 7zz for the archives.
import io, os, struct, subprocess, sys, tempfile, zipfile, zlib

here = os.path.dirname(os.path.abspath(__file__))
def put(target, name, data):
    d = os.path.join(here, 'corpus', target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), 'wb') as f:
        f.write(data)
u16 = lambda s: s.encode('utf-16-le')

put('commandline', 'silent', u16('"C:\\setup.exe" /InstallSlience true /InstallPath "D:\\Program Files\\Zelvo" '))
put('commandline', 'slashes', u16('/a/b c/ d //  "x" /e\t"" /f  "q" '))
put('commandline', 'number', u16('4294967297/9'))

def rec(cap, args, fmt, strings):
    b = struct.pack('<H', cap)
    for kind, val in args:
        b += bytes([kind]) + struct.pack('<Q', val & (2**64 - 1))
    return b + u16('\0'.join([fmt] + strings))
put('recordformat', 'fields', rec(1021, [(0, 0), (2, -5), (4, 0x1f), (5, 0xdead), (1, 0), (3, 1 << 40)],
                                  'xm Fun:%s, %d %#x %p %s %lld%%\r\n', ['Lua_CopyFile']))
put('recordformat', 'widths', rec(12, [(2, -42), (4, 7), (0, 0), (2, 65), (4, 0), (4, 0)],
                                  '%-8d|%08u|%5s|%c|%#X|%q %', ['ab']))

put('regdata', 'hex', u16('0102FFab'))
put('regdata', 'odd', u16('ABC'))
put('regdata', 'signs', u16(' -1+F zz\t7'))
put('regdata', 'root', u16('HKLM'))

def guard(attrs, path, other=''):
    return struct.pack('<IB', attrs, len(path)) + u16(path + other)
put('deleteguard', 'unc', guard(0x10, '\\\\?\\UNC\\server\\share\\', 'C:/'))
put('deleteguard', 'drive', guard(0x1, '\\\\?\\c:\\Program Files//x\\', 'C:\\PROGRAM FILES\\X'))
put('deleteguard', 'link', guard(0x410, '..', '*.tmp'))

def zipbytes(entries, method=zipfile.ZIP_DEFLATED):
    b = io.BytesIO()
    with zipfile.ZipFile(b, 'w', method) as z:
        for name, data in entries:
            z.writestr(zipfile.ZipInfo(name, (2024, 1, 1, 0, 0, 0)), data,
                       compress_type=None if name.endswith('/') else method)
    return b.getvalue()
put('zipreader', 'deflate', zipbytes([('Layout/', b''), ('Layout/Layout.xml', b'<Window size="600,460"/>' * 4),
                                      ('font.xml', b'<Window><Font id="0" size="12"/></Window>')]))
put('zipreader', 'stored', zipbytes([('Image/a.bmp', bytes(range(40)))], zipfile.ZIP_STORED))

def img(pick, variant, text):
    return bytes([pick, variant]) + u16(text)
put('imagestring', 'sprite', img(1, 1, "file='Image/CheckLicence.svg' source='0,0,14,14' dest='0,1,14,15' source125='0,0,18,18'"))
put('imagestring', 'png', img(2, 0, "res=\"Image/BkViewInit.png\" corner='2,2,2,2' dest150='1,2,3,4' xtiled='true'"))
put('imagestring', 'bare', img(0x85, 1, ' Image/X@150.svg '))

put('layoutmath', 'rows', bytes([1, 0, 0, 0, 0, 10, 0, 0, 0]) + bytes(range(1, 200)))
put('layoutmath', 'small', bytes([0x12]) + bytes((i * 37) & 0xff for i in range(300)))
put('raster', 'draw', bytes([20, 0, 0, 0, 20, 0, 0, 0, 2, 0, 0, 0]) + bytes((i * 91) & 0xff for i in range(2000)))
put('raster', 'shadow', bytes([8, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0]) + bytes([2, 2]) + bytes((i * 13) & 0xff for i in range(600)))

layout = '''<?xml version="1.0" encoding="utf-8"?>
<Window size="600,460" caption="0,0,0,66" bktrans="true">
<Include source="font.xml"/>
<Container DPIInset="false" inset="1,2,3,4">
 <TabLayout name="TabMain">
  <VerticalLayout bkimage="Image/BkViewInit.png">
   <HorizontalLayout padding="0,125" height="38">
    <Button name="BtnInstall" width="216" horzpaddingcenter="true" text="快速安装"
     normalimage="file='Image/BtnInstall.svg' source='0,0,216,38'"/>
    <Option selected="true" selectedimage="file='Image/CheckLicence.svg' source='42,0,56,14' dest='0,1,14,15'"/>
   </HorizontalLayout>
   <Include source="d2.xml"/>
  </VerticalLayout>
 </TabLayout>
</Container>
</Window>'''
fonts = '<Window><Font id="0" name="微软雅黑" size="12" default="true"/><Font id="10" size="18" bold="true"/><Font id="1000" size="14" shared="true"/></Window>'
part = '<Window><Label text="x" pos="1,2,3,4"/><Progress bkimage="Image/ProgressBk.svg"/></Window>'
put('layoutxml', 'window', '\n#doc\n'.join([layout, fonts, part]).encode('utf-8'))
put('layoutxml', 'missing', b'<Window><Include source="nope.xml"/><Control/></Window>')

def sevenz(args, files, dirs=()):
    with tempfile.TemporaryDirectory() as t:
        src = os.path.join(t, 'src'); os.mkdir(src)
        for d in dirs:
            os.makedirs(os.path.join(src, d), exist_ok=True)
        for name, data in files:
            p = os.path.join(src, name); os.makedirs(os.path.dirname(p), exist_ok=True)
            with open(p, 'wb') as f: f.write(data)
        for p in [os.path.join(src, n) for n, _ in files] + [os.path.join(src, d) for d in dirs]:
            os.utime(p, (1700000000, 1700000000))
        out = os.path.join(t, 'a.7z')
        subprocess.run(['7zz', 'a', '-bso0', '-bsp0', out] + args + ['.'], cwd=src, check=True)
        return open(out, 'rb').read()
files = [('a/b/c.txt', b'hello\r\n' * 20), ('a/e.bin', bytes(range(256)) * 2), ('top.txt', b'')]
put('extract7z', 'solid', b'\x00' + sevenz(['-m0=LZMA2', '-mx=5'], files, ['a/d']))
put('extract7z', 'copy', b'\x03' + sevenz(['-m0=Copy', '-mhc=off'], files))
put('extract7z', 'lzma-bcj', b'\x11' + sevenz(['-m0=BCJ', '-m1=LZMA', '-mhc=off'], files))
put('extract7z', 'failing-writer', b'\x3f' + sevenz(['-m0=LZMA', '-ms=off'], files))
# An entry name that leaves the destination: "xx/evil" renamed to "../evil" in a
# plain header, with its checksums fixed.
a = bytearray(sevenz(['-m0=Copy', '-mhc=off'], [('xx/evil', b'boom')]))
i = a.index(u16('xx/evil'))
a[i:i + 4] = u16('..')
off, size = struct.unpack_from('<QQ', a, 12)
h = 32 + off
struct.pack_into('<I', a, 28, zlib.crc32(a[h:h + size]))
struct.pack_into('<I', a, 8, zlib.crc32(a[12:32]))
put('extract7z', 'traversal', b'\x00' + bytes(a))
