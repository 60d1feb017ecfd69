#!/usr/bin/env python3
"""State of a Wine prefix outside a sandbox, and the difference of two states.

  snapshot.py take PREFIX OUT [--exclude-dir REL]... [--exclude-key SUBSTR]...
  snapshot.py diff A B [--allow-pending DIR] [--allow SUBSTR]... [--allow-new-dirs REL]...

take: every file and folder of drive_c (path, size, modification time) except
the excluded folders (relative to drive_c), and every registry value of the
prefix's hives except those of keys containing an excluded substring (keys as
the .reg files spell them, lower case compared). diff: prints what was added,
removed or changed and exits 1 when anything was (but entries containing an
allowed substring, and new folders (not files) below an allowed folder). PendingFileRenameOperations
may change when every path it names lies in DIR (a Windows folder)."""
import json
import os
import re
import sys

HIVES = ["system.reg", "user.reg", "userdef.reg"]
PENDING = "pendingfilerenameoperations"


def read_hive(path, exclude_keys):
    values = {}
    key = None
    skip = False
    pending_line = None
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.read().replace("\\\n  ", "").splitlines()
    for line in lines:
        if line.startswith("["):
            key = line[: line.rfind("]") + 1]
            low = key.lower()
            skip = any(x in low for x in exclude_keys)
            continue
        if key is None or skip or not line or line.startswith("#") or line.startswith(";"):
            continue
        name = line.split("=", 1)[0]
        values[os.path.basename(path) + " " + key + " " + name] = line
    return values


def take(prefix, out, exclude_dirs, exclude_keys):
    files = {}
    root = os.path.join(prefix, "drive_c")
    excl = [os.path.normpath(os.path.join(root, d)) for d in exclude_dirs]
    for d, dirs, names in os.walk(root):
        dirs[:] = [x for x in dirs if os.path.normpath(os.path.join(d, x)) not in excl]
        for n in dirs + names:
            p = os.path.join(d, n)
            try:
                st = os.lstat(p)
            except OSError:
                continue
            rel = os.path.relpath(p, root)
            files[rel] = "dir" if os.path.isdir(p) else "%d %d" % (st.st_size, int(st.st_mtime))
    reg = {}
    for h in HIVES:
        p = os.path.join(prefix, h)
        if os.path.exists(p):
            reg.update(read_hive(p, [k.lower() for k in exclude_keys]))
    json.dump({"files": files, "reg": reg}, open(out, "w"), ensure_ascii=False, indent=0)


def pending_paths(line):
    m = re.search(r"hex\(7\):([0-9a-fA-F,]*)", line)
    if m:
        data = bytes(int(b, 16) for b in m.group(1).split(",") if b)
        text = data.decode("utf-16-le", errors="replace")
    else:
        m = re.search(r'str\(7\):"(.*)"$', line)
        if not m:
            return []
        text = re.sub(r"\\(.)", lambda x: "\0" if x.group(1) == "0" else x.group(1), m.group(1))
    return [p for p in text.split("\0") if p]


def diff(a, b, allow_pending, allow, allow_dirs):
    A, B = json.load(open(a)), json.load(open(b))
    bad = []
    for kind in ("files", "reg"):
        x, y = A[kind], B[kind]
        for k in sorted(set(x) | set(y)):
            if x.get(k) == y.get(k):
                continue
            if kind == "reg" and allow_pending and PENDING in k.lower():
                prefix = "\\??\\" + allow_pending.lower()
                paths = pending_paths(y.get(k, ""))
                inside = all(p.lower().startswith(prefix) or p.lower().startswith(allow_pending.lower())
                             for p in paths)
                if k not in y or (paths and inside):
                    print("pending renames: %d paths, all inside %s" % (len(paths), allow_pending))
                    continue
            what = "added" if k not in x else "removed" if k not in y else "changed"
            entry = "%s %s: %s" % (kind, what, k)
            new_dir = kind == "files" and k not in x and y.get(k) == "dir"
            if any(a.lower() in entry.lower() for a in allow) or \
                    (new_dir and any(k.startswith(d) for d in allow_dirs)):
                print("allowed: " + k)
                continue
            bad.append(entry)
    for line in bad:
        print("OUTSIDE " + line)
    return 1 if bad else 0


def main():
    args = sys.argv[1:]
    if args[0] == "take":
        ex_dirs, ex_keys, rest = [], [], args[1:]
        prefix, out = rest[0], rest[1]
        i = 2
        while i < len(rest):
            if rest[i] == "--exclude-dir":
                ex_dirs.append(rest[i + 1])
            elif rest[i] == "--exclude-key":
                ex_keys.append(rest[i + 1])
            i += 2
        take(prefix, out, ex_dirs, ex_keys)
        return 0
    pending, allow, dirs, i = None, [], [], 3
    while i + 1 < len(args):
        if args[i] == "--allow-pending":
            pending = args[i + 1]
        elif args[i] == "--allow":
            allow.append(args[i + 1])
        elif args[i] == "--allow-new-dirs":
            dirs.append(args[i + 1])
        i += 2
    return diff(args[1], args[2], pending, allow, dirs)


if __name__ == "__main__":
    sys.exit(main())
