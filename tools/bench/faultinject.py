#!/usr/bin/env python3
"""Fault injection: kills the installer at spread moments of an upgrade N -> N+1
and of a fresh install, fills the disk at a few moments (before the run, so that its free-space check
refuses, and while it writes), holds a file open;
after each fault runs what a user runs next and checks every file's hash
against N's and N+1's payloads. Prints one line per trial and the table.

  faultinject.py [--kills 20] [--fills 5] [--scenarios upgrade,fresh,fill,held] [--out DIR]

Needs WINEPREFIX (a throwaway prefix: it installs and kills installers there),
ZIN_BUILD (the build folder, drive D: of the prefix) and the upgrade fixtures
of the tests (tests/install: ZelvoSetupN.exe, ZelvoSetupNext.exe and their
payload folders). The disk is filled through a tmpfs mounted as drive F:, so
the fill trials need a mount namespace of their own (root: the wrapper
tools/bench/faultinject.sh runs it under `unshare -m`); without one they are
skipped and say so.

Moments are bytes written by the installer's process (its /proc io counter,
read from outside every few milliseconds), spread evenly over what one whole
run writes (measured first, in the same run). After a kill the trial notes the
state the machine was left in, then runs the product's main program check, the
installer again (N+1), and the uninstaller, checking after each:
  left     state after the fault: N, N+1, empty (nothing installed), or
           mixed (files of both), broken (a file matching neither), orphan
           (files without an uninstall entry); "+ journal" when the run's
           journal is there for the next installer or uninstaller to settle
  next     after the next installer run: N+1 or what it is instead
  final    after the uninstall: clean, or what is left
  user     the user's files (in the product's folder and in a shared folder)
A trial is a finding when next is not N+1, final is not clean or a user file
was lost. Exit code 1 on any finding.
"""
import argparse
import hashlib
import os
import shutil
import signal
import subprocess
import sys
import time

UP_REL = "Zelvo Apps/Zelvo"
UP_DIR = "C:\\Zelvo Apps\\Zelvo"
FILL_DIR = "F:\\Zelvo"
KEYS = ["HKLM\\SOFTWARE\\Zelvo", "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zelvo",
        "HKCU\\SOFTWARE\\Zelvo"]
UKEY = KEYS[1]
SKIP = {"http.cer"}  # imported by the install, then deleted


def wine(args, timeout=300, **kw):
    """The run's result; a run past timeout is ended and gives returncode None."""
    try:
        return subprocess.run(["wine"] + args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              timeout=timeout, **kw)
    except subprocess.TimeoutExpired:
        return subprocess.CompletedProcess(args, None, b"", b"")


def digest(path):
    h = hashlib.sha1()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def tree(folder):
    out = {}
    for root, dirs, files in os.walk(folder):
        for name in files:
            p = os.path.join(root, name)
            out[os.path.relpath(p, folder).replace(os.sep, "/")] = digest(p)
    return out


def reg_value(key, name):
    r = wine(["reg", "query", key, "/v", name, "/reg:32"])
    for line in r.stdout.decode("utf-8", "replace").splitlines():
        parts = line.split(None, 2)
        if len(parts) == 3 and parts[0] == name:
            return parts[2].strip()
    return None


class Machine:
    def __init__(self, build, prefix):
        self.build, self.prefix = build, prefix
        t = os.path.join(build, "tests", "install")
        self.setup_n = os.path.join(t, "ZelvoSetupN.exe")
        self.setup_next = os.path.join(t, "ZelvoSetupNext.exe")
        self.pay = {"N": tree(os.path.join(t, "upgrade_n")), "N+1": tree(os.path.join(t, "upgrade_next"))}
        for p in self.pay.values():
            for s in SKIP:
                p.pop(s, None)
        self.shared = os.path.join(prefix, "drive_c", "users", "Public", "ZelvoShared")

    def unix(self, win_dir):
        if win_dir.upper().startswith("F:"):
            return os.path.join(self.prefix, "dosdevices", "f:", win_dir[3:].replace("\\", "/"))
        return os.path.join(self.prefix, "drive_c", win_dir[3:].replace("\\", "/"))

    def clean(self, folder):
        svc = os.path.join(self.build, "product", "bin", "ZelvoService.exe")
        wine([svc, "--uninstall"])
        for k in KEYS:
            wine(["reg", "delete", k, "/f", "/reg:32"])
        wine(["reg", "delete", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "/v", "Zelvo", "/f"])
        wine(["reg", "delete", "HKLM\\System\\CurrentControlSet\\Control\\Session Manager", "/v",
              "PendingFileRenameOperations", "/f"])
        shutil.rmtree(self.unix(folder), ignore_errors=True)
        shutil.rmtree(self.shared, ignore_errors=True)

    def install(self, exe, folder, extra=()):
        return wine([exe, "/path:" + folder, "/InstallSlience", "true", "/InstallUnattended", "true"] + list(extra),
                    timeout=600).returncode

    def user_files(self, folder):
        """A user's files in the product's folder and in a shared folder."""
        os.makedirs(self.shared, exist_ok=True)
        mine = {os.path.join(self.unix(folder), "mynotes.txt"): "notes of the user's\n",
                os.path.join(self.shared, "shared.txt"): "shared data\n"}
        for p, text in mine.items():
            if os.path.isdir(os.path.dirname(p)):
                open(p, "w").write(text)
        return {p: t for p, t in mine.items() if os.path.exists(p)}

    def state(self, folder):
        """N, N+1, empty, mixed, broken or orphan, with the entry's version."""
        files = tree(self.unix(folder)) if os.path.isdir(self.unix(folder)) else {}
        version = reg_value(UKEY, "DisplayVersion")
        product = {k: v for k, v in files.items()
                   if k in self.pay["N"] or k in self.pay["N+1"]}
        if not product:
            return ("empty" if version is None else "entry only"), version
        match = {}
        for name in ("N", "N+1"):
            pay = self.pay[name]
            match[name] = all(files.get(k) == v for k, v in pay.items())
        if match["N+1"]:
            kind = "N+1"
        elif match["N"]:
            kind = "N"
        else:
            # A file both versions carry alike tells nothing; mixed is a file
            # only N has beside one only N+1 has.
            only = set()
            for k, v in product.items():
                hit = [n for n in ("N", "N+1") if self.pay[n].get(k) == v]
                if not hit:
                    return "broken (%s)" % k, version
                if len(hit) == 1:
                    only.add(hit[0])
            kind = "mixed" if len(only) > 1 else "partial " + (only.pop() if only else "N or N+1")
        if version is None:
            kind = "orphan " + kind
        return kind, version

    def uninstall(self, folder):
        u = self.unix(folder)
        exe = os.path.join(u, "Uninstall.exe")
        if not os.path.exists(exe):
            return "no uninstaller"
        wine([folder + "\\Uninstall.exe", "/S"], timeout=300)
        left = []
        if os.path.isdir(u):
            left = [k for k in tree(u) if k not in ("Uninstall.exe", "mynotes.txt")]
        keys = [k for k in KEYS[:2] if wine(["reg", "query", k, "/reg:32"]).returncode == 0]
        if left or keys:
            return "left: " + ", ".join((left + keys)[:3])
        return "clean"


def written(pid):
    try:
        for line in open("/proc/%d/io" % pid):
            if line.startswith("wchar:"):
                return int(line.split()[1])
    except OSError:
        return None
    return None


def run_until(args, target, timeout=600, at_target=None):
    """Starts args; once it has written target bytes, kills the process (by
    its id), or calls at_target() and lets it run on. Returns (reached,
    bytes written when it was reached or at the end, the exit code or None)."""
    proc = subprocess.Popen(["wine"] + args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    start, last, reached = time.time(), 0, None
    while proc.poll() is None and time.time() - start < timeout:
        w = written(proc.pid)
        if w is not None:
            last = w
            if target is not None and reached is None and w >= target:
                reached = w
                if at_target is None:
                    proc.send_signal(signal.SIGKILL)
                    proc.wait()
                    return True, w, None
                at_target()
        time.sleep(0.003)
    if proc.poll() is None:
        proc.kill()
        proc.wait()
        return reached is not None, reached or last, None
    return reached is not None, reached or last, proc.returncode


def fill_up(folder):
    """Writes one file into folder until its file system is full."""
    with open(os.path.join(folder, "filler.bin"), "wb", buffering=0) as f:
        block = b"\0" * (1 << 20)
        try:
            while True:
                f.write(block)
        except OSError:
            pass
        for size in (65536, 4096, 512, 1):
            try:
                while True:
                    f.write(block[:size])
            except OSError:
                pass


def settle():
    """Lets the prefix's other processes (a started product, the service) go."""
    subprocess.run(["wineserver", "-k"], stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-w"], stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-p30"], stderr=subprocess.DEVNULL)
    wine(["cmd", "/c", "exit"])


def trial(m, label, folder, prepare, fault, rows):
    m.clean(folder)
    settle()
    prepare()
    mine = m.user_files(folder)
    fault_note = fault()
    settle()
    left, version = m.state(folder)
    if os.path.exists(os.path.join(m.unix(folder), "Uninst.tx", "journal")):
        left += " + journal"
    main = os.path.join(m.unix(folder), "Zelvo.exe")
    startable = os.path.exists(main) and os.path.getsize(main) > 0
    rc = m.install(m.setup_next, folder)
    settle()
    nxt, next_version = m.state(folder)
    mine.update({p: t for p, t in m.user_files(folder).items() if p not in mine})
    final = m.uninstall(folder)
    settle()
    lost = [p for p, t in mine.items() if not (os.path.exists(p) and open(p).read() == t)]
    user = "kept" if not lost else "LOST " + ", ".join(os.path.basename(p) for p in lost)
    finding = nxt != "N+1" or final != "clean" or lost or rc != 0
    row = (label, fault_note, left + ("" if startable else ", main program missing"), version or "-",
           "%s (rc %s)" % (nxt, rc), final, user, "FINDING" if finding else "ok")
    rows.append(row)
    print("  ".join(str(c) for c in row), flush=True)
    m.clean(folder)
    return not finding


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--kills", type=int, default=20)
    ap.add_argument("--fills", type=int, default=5)
    ap.add_argument("--scenarios", default="upgrade,fresh,fill,held")
    a = ap.parse_args()
    build = os.path.abspath(os.environ["ZIN_BUILD"])
    prefix = os.environ["WINEPREFIX"]
    m = Machine(build, prefix)
    scenarios = a.scenarios.split(",")
    rows = []
    settle()

    # What one whole run writes, measured in this run.
    m.clean(UP_DIR)
    m.install(m.setup_n, UP_DIR)
    settle()
    _, upgrade_total, _ = run_until([m.setup_next, "/path:" + UP_DIR, "/InstallSlience", "true", "/sUpdate"], None)
    settle()
    m.clean(UP_DIR)
    settle()
    _, fresh_total, _ = run_until([m.setup_next, "/path:" + UP_DIR, "/InstallSlience", "true"], None)
    settle()
    m.clean(UP_DIR)
    print("one whole run writes: upgrade %d bytes, fresh install %d bytes" % (upgrade_total, fresh_total))

    def killed_at(total, i, n, args):
        target = total * (i + 0.5) / n
        def fault():
            killed, w, _ = run_until(args, target)
            return "killed at %d%% (%d B)" % (round(100.0 * w / total), w) if killed else "ended before %d B" % target
        return fault

    if "upgrade" in scenarios:
        for i in range(a.kills):
            trial(m, "upgrade kill %d/%d" % (i + 1, a.kills), UP_DIR, lambda: m.install(m.setup_n, UP_DIR),
                  killed_at(upgrade_total, i, a.kills,
                            [m.setup_next, "/path:" + UP_DIR, "/InstallSlience", "true", "/sUpdate"]), rows)
    if "fresh" in scenarios:
        for i in range(a.kills):
            trial(m, "fresh kill %d/%d" % (i + 1, a.kills), UP_DIR, lambda: None,
                  killed_at(fresh_total, i, a.kills, [m.setup_next, "/path:" + UP_DIR, "/InstallSlience", "true"]),
                  rows)
    if "fill" in scenarios:
        mnt = os.path.join(os.environ.get("TMPDIR", "/tmp"), "zin-faultinject-f-%d" % os.getpid())
        os.makedirs(mnt, exist_ok=True)
        ok = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64m", "tmpfs", mnt],
                            stderr=subprocess.DEVNULL).returncode == 0
        link = os.path.join(prefix, "dosdevices", "f:")
        if not ok:
            print("fill trials skipped: no tmpfs can be mounted here (run under unshare -m as root)")
        else:
            if os.path.lexists(link):
                os.unlink(link)
            os.symlink(mnt, link)
            try:
                for i in range(a.fills):
                    def prepare():
                        subprocess.run(["mount", "-o", "remount,size=64m", mnt], check=True)
                        m.install(m.setup_n, FILL_DIR)
                        used = int(subprocess.run(["du", "-sb", mnt], stdout=subprocess.PIPE).stdout.split()[0])
                        room = used + (upgrade_total * (i + 0.5)) // a.fills // 2
                        subprocess.run(["mount", "-o", "remount,size=%d" % ((room + 4095) // 4096 * 4096), mnt],
                                       check=True)
                        prepare.room = room - used
                    def fault():
                        rc = wine([m.setup_next, "/path:" + FILL_DIR, "/InstallSlience", "true",
                                   "/InstallUnattended", "true", "/sUpdate"], timeout=300).returncode
                        subprocess.run(["mount", "-o", "remount,size=64m", mnt], check=True)
                        return "disk full after %d B free (rc %s)" % (prepare.room, rc)
                    trial(m, "upgrade disk full %d/%d" % (i + 1, a.fills), FILL_DIR, prepare, fault, rows)
                # The disk fills while the upgrade writes (another program
                # takes the room after the free-space check has passed).
                for i in range(a.fills):
                    def prepare_mid():
                        subprocess.run(["mount", "-o", "remount,size=64m", mnt], check=True)
                        m.install(m.setup_n, FILL_DIR)
                    def fault_mid(i=i):
                        target = upgrade_total * (i + 0.5) / a.fills
                        reached, w, rc = run_until([m.setup_next, "/path:" + FILL_DIR, "/InstallSlience", "true",
                                                    "/InstallUnattended", "true", "/sUpdate"], target,
                                                   at_target=lambda: fill_up(mnt))
                        filler = os.path.join(mnt, "filler.bin")
                        if os.path.exists(filler):
                            os.unlink(filler)
                        if not reached:
                            return "ended before %d B (rc %s)" % (target, rc)
                        return "disk filled at %d%% (rc %s)" % (round(100.0 * w / upgrade_total), rc)
                    trial(m, "upgrade disk fills %d/%d" % (i + 1, a.fills), FILL_DIR, prepare_mid, fault_mid, rows)
            finally:
                os.unlink(link)
                subprocess.run(["umount", mnt], stderr=subprocess.DEVNULL)
                os.rmdir(mnt)
    if "held" in scenarios:
        def prepare_held():
            m.install(m.setup_n, UP_DIR)
            # Another program holds N's main program open, read sharing only.
            holder = os.path.join(build, "tests", "dummy.exe")
            prepare_held.proc = None
            if os.path.exists(holder):
                prepare_held.proc = subprocess.Popen(
                    ["wine", holder, "--hold", UP_DIR + "\\Zelvo.exe", "--share", "r", "--window", "ZinFaultHolder"],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                wine([os.path.join(build, "tests", "uidriver.exe"), "wait", "ZinFaultHolder", "--timeout", "30"])
        def fault_held():
            rc = wine([m.setup_next, "/path:" + UP_DIR, "/InstallSlience", "true", "/InstallUnattended", "true",
                       "/sUpdate"], timeout=300).returncode
            if prepare_held.proc:
                prepare_held.proc.kill()
                prepare_held.proc.wait()
                return "Zelvo.exe held open (rc %s)" % rc
            return "no holder program: Zelvo.exe not held (rc %s)" % rc
        trial(m, "upgrade held file", UP_DIR, prepare_held, fault_held, rows)

    heads = ("trial", "fault", "left", "entry", "next installer", "after uninstall", "user files", "")
    widths = [max(len(str(r[i])) for r in rows + [heads]) for i in range(len(heads))]
    print()
    for r in [heads] + rows:
        print(" | ".join(str(c).ljust(w) for c, w in zip(r, widths)))
    findings = sum(1 for r in rows if r[-1] == "FINDING")
    mixed = sum(1 for r in rows if r[2].startswith(("mixed", "broken")) or "main program missing" in r[2])
    orphans = sum(1 for r in rows if r[2].startswith("orphan"))
    print()
    print("faultinject: %d trials, %d left mixed/broken/unstartable, %d left orphans, %d findings after the next runs"
          % (len(rows), mixed, orphans, findings))
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
