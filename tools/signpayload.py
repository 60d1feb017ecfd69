#!/usr/bin/env python3
"""Authenticode-signs programs for tools/package.sh, keeping signatures made before.

    signpayload.py OPTIONS tree DIR [--skip REL]...   sign every unsigned PE file of DIR in place
    signpayload.py OPTIONS one IN OUT                 sign IN into OUT

OPTIONS: --cert CERT.pem --key KEY.pem --cache DIR --log FILE [--pass-file FILE]
         [--name TEXT] [--url URL] [--timestamp-url URL] [--time SECONDS]

Every decision is made in this one process. A PE file that carries a signature
keeps it; other files are left alone. A signed copy is kept in the cache under
a key made of the file's bytes, the certificate's bytes and the signing
options, so a file signed once with the same certificate is not signed again.
A file signed in place replaces its folder entry (a hard link stays as it was).
The key and its password are read by osslsigncode from their files only.
On a failure: one line on stderr, exit code 1.
"""
import hashlib
import os
import shutil
import struct
import subprocess
import sys


class SignError(Exception):
    pass


def pe_kind(path):
    """'signed' or 'unsigned' for a PE file (its certificate table), None for any other file."""
    with open(path, "rb") as f:
        h = f.read(64)
        if len(h) < 64 or h[:2] != b"MZ":
            return None
        f.seek(struct.unpack_from("<I", h, 60)[0])
        pe = f.read(24 + 240)
    if len(pe) < 26 or pe[:4] != b"PE\0\0":
        return None
    magic = struct.unpack_from("<H", pe, 24)[0]
    if magic not in (0x10B, 0x20B):
        return None
    d = 24 + (96 if magic == 0x10B else 112) + 4 * 8  # data directory 4: certificates
    size = struct.unpack_from("<I", pe, d + 4)[0] if len(pe) >= d + 8 else 0
    return "signed" if size else "unsigned"


def file_hash(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


class Signer:
    def __init__(self, o):
        self.o = o
        self.log = open(o["log"], "a")
        os.makedirs(o["cache"], exist_ok=True)
        # What the signature depends on besides the file: the certificate and the options.
        h = hashlib.sha256()
        with open(o["cert"], "rb") as f:
            h.update(f.read())
        for k in ("name", "url", "timestamp-url", "time"):
            h.update(b"\0%s=%s" % (k.encode(), (o.get(k) or "").encode("utf-8")))
        self.options_key = h.hexdigest()
        self.signed = self.reused = 0

    def sign(self, src, dst):
        """Signs src into dst (dst replaced as a folder entry, never written through)."""
        key = hashlib.sha256((self.options_key + file_hash(src)).encode()).hexdigest()
        cached = os.path.join(self.o["cache"], key + ".exe")
        tmp = "%s.signing.%d" % (dst, os.getpid())
        try:
            if os.path.isfile(cached):
                shutil.copyfile(cached, tmp)
                self.log.write("signature of %s kept from an earlier run\n" % os.path.basename(src))
                self.reused += 1
            else:
                self.run(src, tmp)
                ctmp = "%s.%d" % (cached, os.getpid())
                shutil.copyfile(tmp, ctmp)
                os.replace(ctmp, cached)
                self.signed += 1
            shutil.copystat(src, tmp)
            os.replace(tmp, dst)
        finally:
            if os.path.exists(tmp):
                os.unlink(tmp)

    def run(self, src, out):
        o = self.o
        args = ["osslsigncode", "sign", "-h", "sha256", "-certs", o["cert"], "-key", o["key"], "-n", o.get("name") or ""]
        if o.get("pass-file"):
            args += ["-readpass", o["pass-file"]]
        if o.get("url"):
            args += ["-i", o["url"]]
        if o.get("timestamp-url"):
            args += ["-ts", o["timestamp-url"]]
        if o.get("time"):
            args += ["-time", o["time"]]
        self.log.write("signing %s\n" % os.path.basename(src))
        self.log.flush()
        r = subprocess.run(args + ["-in", src, "-out", out], stdout=self.log, stderr=subprocess.STDOUT)
        if r.returncode != 0:
            raise SignError("signing %s failed" % os.path.basename(src))

    def tree(self, top, skip):
        paths = []
        for root, dirs, files in os.walk(top):
            dirs.sort()
            for n in sorted(files):
                paths.append(os.path.join(root, n))
        for p in paths:
            rel = os.path.relpath(p, top)
            if rel in skip:
                continue
            kind = pe_kind(p)
            if kind == "signed":
                self.log.write("kept the signature %s already has\n" % os.path.basename(p))
            elif kind == "unsigned":
                self.sign(p, p)


def main(argv):
    o = {}
    rest = []
    names = ("cert", "key", "cache", "log", "pass-file", "name", "url", "timestamp-url", "time")
    i = 0
    while i < len(argv):
        a = argv[i]
        if a.startswith("--") and a[2:] in names:
            if i + 1 >= len(argv):
                raise SignError("%s needs a value" % a)
            o[a[2:]] = argv[i + 1]
            i += 2
        else:
            rest.append(a)
            i += 1
    for k in ("cert", "key", "cache", "log"):
        if not o.get(k):
            raise SignError("--%s is required" % k)
    s = Signer(o)
    if rest[:1] == ["one"] and len(rest) == 3:
        s.sign(rest[1], rest[2])
    elif rest[:1] == ["tree"] and len(rest) >= 2:
        skip = set()
        j = 2
        while j < len(rest):
            if rest[j] != "--skip" or j + 1 >= len(rest):
                raise SignError("unknown argument %r" % rest[j])
            skip.add(os.path.normpath(rest[j + 1]))
            j += 2
        s.tree(rest[1], skip)
    else:
        raise SignError("usage: signpayload.py OPTIONS tree DIR [--skip REL]... | one IN OUT")
    s.log.write("signed %d files, kept %d signatures from earlier runs\n" % (s.signed, s.reused))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except (SignError, OSError) as e:
        print("package: %s" % e, file=sys.stderr)
        sys.exit(1)
