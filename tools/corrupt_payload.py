#!/usr/bin/env python3
"""Damaged payloads: flips random bytes of an installer's "_7Z" resource and runs
each copy silently in a Wine prefix.

  corrupt_payload.py [--exe ZelvoSetup.exe] [--seed S] [--trials N] [--out DIR] [--reseal]

Needs WINEPREFIX (a throwaway prefix: successful trials install the product)
and ZIN_BUILD (the build folder, drive D: of the prefix). A sealed installer
(tools/sealexe.py) must refuse every damaged copy before it writes anything:
exit code 1603, no box in a silent run, not even the install folder made.
With --reseal each damaged copy is sealed again (a payload damaged before
packaging), and so for an unsealed installer: every run must end with the
unpack failure message (answered with uidriver) or, where the flip hit bytes
the decoder does not check, a clean success; exit code 0, no crash.
After a refused or failed run nothing may exist outside the install folder
that was not there before (the day's Install log aside) and no registry
value may be written. Prints the figures; exit code 1 on any finding. The
resource is found through the PE resource directory, so any installer of
this build works.
  corrupt_payload.py --make KIND --exe IN.exe --to OUT.exe
writes one damaged copy and runs nothing: KIND truncate (the first 90 %),
zero-tail (the last 64 KB zeroed), flip16 (16 bytes inverted in the middle
of the payload resource).
In a throwaway prefix of its own, 100 trials:
  ZIN_BUILD=build ZIN_SOURCE=. HARDEN_PREFIX=harden-corrupt bash tests/harden/corrupt.sh SEED 100
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "harden"))
from peres import find_resource  # noqa: E402

SNAP = os.path.join(HERE, "..", "tests", "harden", "snapshot.py")
SEAL = os.path.join(HERE, "sealexe.py")
DAMAGED_EXIT = 1603
TITLE = "Zelvo 看图 - 安装"
MESSAGE = "释放文件时出现错误，安装程序将终止！"
INSTALL_REL = "Program Files (x86)/Zelvo"
KEYS = ["HKLM\\SOFTWARE\\Zelvo", "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zelvo",
        "HKCU\\SOFTWARE\\Zelvo"]


def dos(path, build):
    rel = os.path.relpath(os.path.abspath(path), build)
    assert not rel.startswith(".."), path
    return "D:\\" + rel.replace("/", "\\")


def wine(args, **kw):
    return subprocess.run(["wine"] + args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, **kw)


def reg_exists(key):
    return wine(["reg", "query", key, "/reg:32"]).returncode == 0


def snapshot(prefix, out, registry):
    if registry:
        subprocess.run(["wineserver", "-k"], stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], stderr=subprocess.DEVNULL)
    subprocess.run([sys.executable, SNAP, "take", prefix, out, "--exclude-dir", INSTALL_REL,
                    "--exclude-key", "currentcontrolset\\\\control\\\\class\\\\",
                    "--exclude-key", "currentcontrolset\\\\enum\\\\"], check=True)
    if registry:
        subprocess.run(["wineserver", "-p"], stderr=subprocess.DEVNULL)
        wine(["cmd", "/c", "exit"])


def clean(prefix, build):
    wine([os.path.join(build, "product", "bin", "ZelvoService.exe"), "--uninstall"])
    for k in KEYS:
        wine(["reg", "delete", k, "/f", "/reg:32"])
    wine(["reg", "delete", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "/v", "Zelvo", "/f"])
    shutil.rmtree(os.path.join(prefix, "drive_c", INSTALL_REL), ignore_errors=True)


def changed_outside(before, after):
    d = subprocess.run([sys.executable, SNAP, "diff", before, after,
                        "--allow", "Temp/Install", "--allow", "user.reg [Console] ",
                        "--allow", 'CurrentVersion] "Users"',
                        "--allow-new-dirs", "users/",
                        # Wine carries out renames an earlier success scheduled.
                        "--allow", 'reg removed: system.reg [System\\\\CurrentControlSet'
                        '\\\\Control\\\\Session Manager] "PendingFileRenameOperations"'],
                       stdout=subprocess.PIPE, text=True)
    if d.returncode != 0:
        return ["changed outside the install folder:\n" + d.stdout.strip()]
    return []


def run_trial(exe, build, out_dir, timeout):
    """Runs the installer silently; returns (exit code, message text or None)."""
    box = os.path.join(out_dir, "box.txt")
    if os.path.exists(box):
        os.remove(box)
    proc = subprocess.Popen(["wine", exe, "/InstallSlience", "true"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    uidriver = os.path.join(build, "tests", "uidriver.exe")
    start = time.time()
    message = None
    while proc.poll() is None and time.time() - start < timeout:
        r = wine([uidriver, "box", TITLE, "--timeout", "1", "--press", "OK", "--out", dos(box, build)])
        if r.returncode == 0 and os.path.exists(box):
            message = open(box, encoding="utf-8", errors="replace").read().strip()
            break
    try:
        rc = proc.wait(timeout=max(5, timeout - (time.time() - start)))
    except subprocess.TimeoutExpired:
        proc.kill()
        return None, message
    return rc, message


def damaged_copy(data, kind):
    buf = bytearray(data)
    if kind == "truncate":
        return buf[:len(buf) * 9 // 10]
    if kind == "zero-tail":
        n = min(65536, len(buf))
        buf[len(buf) - n:] = bytes(n)
        return buf
    if kind == "flip16":
        _, off, size = find_resource(data, "_7Z")
        mid = off + size // 2
        for i in range(mid, mid + 16):
            buf[i] ^= 0xFF
        return buf
    raise SystemExit("corrupt_payload.py: unknown damage %r" % kind)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--make", default=None, help="truncate, zero-tail or flip16: write one damaged copy")
    ap.add_argument("--to", default=None)
    ap.add_argument("--exe", default=None)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--trials", type=int, default=100)
    ap.add_argument("--out", default=None)
    ap.add_argument("--timeout", type=int, default=120)
    ap.add_argument("--offsets", default=None,
                    help="comma-separated offsets in the resource to flip (one trial each)")
    ap.add_argument("--reseal", action="store_true",
                    help="seal each damaged copy again: the decoder meets the damage")
    ap.add_argument("--no-registry-snapshot", action="store_true",
                    help="check the product's keys only (faster)")
    a = ap.parse_args()
    if a.make:
        if not (a.exe and a.to):
            raise SystemExit("corrupt_payload.py: --make needs --exe and --to")
        open(a.to, "wb").write(damaged_copy(open(a.exe, "rb").read(), a.make))
        return 0
    build = os.path.abspath(os.environ["ZIN_BUILD"])
    prefix = os.environ["WINEPREFIX"]
    exe = a.exe or os.path.join(build, "ZelvoSetup.exe")
    out = a.out or os.path.join(build, "tests", "scratch", "corrupt-%d" % os.getpid())
    os.makedirs(out, exist_ok=True)
    data = open(exe, "rb").read()
    _, res_off, res_size = find_resource(data, "_7Z")
    print("payload resource: %d bytes at file offset %#x" % (res_size, res_off))
    rng = random.Random(a.seed)
    figures = {"trials": 0, "failed unpack": 0, "clean success": 0, "refused damaged": 0, "findings": 0}
    sealed = subprocess.run([sys.executable, SEAL, "--check", exe], stderr=subprocess.DEVNULL).returncode == 0
    expect_refusal = sealed and not a.reseal
    print("installer %s: %s" % ("sealed" if sealed else "not sealed",
                                "every damaged copy must be refused" if expect_refusal else "the decoder meets the damage"))
    registry = not a.no_registry_snapshot
    clean(prefix, build)
    forced = [int(x, 0) for x in a.offsets.split(",")] if a.offsets else None
    for t in range(len(forced) if forced else a.trials):
        buf = bytearray(data)
        k = rng.choice([1, 1, 2, 4, 8, 64])
        if forced:
            k = 0
            buf[res_off + forced[t]] ^= 0x01
        # Half the trials aim at the archive's headers (start, end), half anywhere.
        where = rng.choice(["start", "end", "any", "any"])
        flips = [forced[t]] if forced else []
        for _ in range(k):
            if where == "start":
                p = rng.randrange(min(32, res_size))
            elif where == "end":
                p = res_size - 1 - rng.randrange(min(512, res_size))
            else:
                p = rng.randrange(res_size)
            buf[res_off + p] ^= rng.randrange(1, 256)
            flips.append(p)
        trial_exe = os.path.join(out, "trial.exe")
        open(trial_exe, "wb").write(buf)
        if a.reseal and sealed:
            subprocess.run([sys.executable, SEAL, trial_exe], check=True)
        before = os.path.join(out, "before.json")
        after = os.path.join(out, "after.json")
        snapshot(prefix, before, registry)
        rc, message = run_trial(trial_exe, build, out, a.timeout)
        figures["trials"] += 1
        desc = "trial %d (seed %d): %d flip(s) at %s" % (t, a.seed, len(flips), ",".join(map(str, sorted(flips)[:8])))
        problems = []
        installed = os.path.join(prefix, "drive_c", INSTALL_REL)
        if expect_refusal:
            # Wine hands the Unix side the low 8 bits of the exit code.
            if rc is None or rc & 0xFF != DAMAGED_EXIT & 0xFF:
                problems.append("exit code %r, not %d (damaged installer)" % (rc, DAMAGED_EXIT))
            if message is not None:
                problems.append("a box in a silent run: %r" % message)
            if os.path.exists(installed):
                problems.append("the install folder was made")
            for key in KEYS:
                if reg_exists(key):
                    problems.append("%s written by a damaged installer" % key)
            snapshot(prefix, after, registry)
            problems += changed_outside(before, after)
            if not problems:
                figures["refused damaged"] += 1
        elif rc is None:
            problems.append("did not end within %d s" % a.timeout)
        elif rc != 0:
            problems.append("exit code %d" % rc)
        if expect_refusal:
            pass
        elif message is not None:
            figures["failed unpack"] += 1
            if message != MESSAGE:
                problems.append("message %r" % message)
            for key in KEYS:
                if reg_exists(key):
                    problems.append("%s written after a failed unpack" % key)
            snapshot(prefix, after, registry)
            problems += changed_outside(before, after)
        elif rc == 0:
            figures["clean success"] += 1
            if not os.path.isdir(installed) or not os.listdir(installed):
                problems.append("no message and nothing installed")
        if problems:
            figures["findings"] += 1
            print("FINDING %s: %s" % (desc, "; ".join(problems)))
            shutil.copy(trial_exe, os.path.join(out, "finding-%d-%d.exe" % (a.seed, t)))
        else:
            print("%s: %s" % (desc, "refused as damaged" if expect_refusal else
                              "unpack failure message" if message else "clean success"))
        clean(prefix, build)
    print("corrupt_payload: %d trials, %d refused as damaged, %d unpack failure messages, %d clean successes, "
          "%d findings" % (figures["trials"], figures["refused damaged"], figures["failed unpack"],
                           figures["clean success"], figures["findings"]))
    return 1 if figures["findings"] else 0


if __name__ == "__main__":
    sys.exit(main())
