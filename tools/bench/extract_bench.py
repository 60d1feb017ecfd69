#!/usr/bin/env python3
"""Extraction benchmark: Lua_UnCompress7z under Wine (resource mode) against
native `7zz x -mmt1` on the same archive, side by side.

extract_bench.py [--runs N] [--build DIR]

Makes the payload and archive (mkbenchpayload.py) in BUILD/bench, builds the
bench host, embeds the archive as "_7Z" "APP.7Z", and times both extractions
in turn (A B A B ...) with a persistent wineserver in a prefix of its own
(BUILD/wine/bench). The Wine figure is the time of the Lua_UnCompress7z call
inside the process; the whole-process time is printed beside it.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def stats(xs):
    return "median %8.3f  min %8.3f  max %8.3f" % (statistics.median(xs), min(xs), max(xs))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--build", default=os.environ.get("ZIN_BUILD_DIR", os.path.join(ROOT, "build")))
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    work = os.path.join(build, "bench")
    arc = os.path.join(work, "bench.7z")
    if not os.path.exists(arc) or not os.path.isdir(os.path.join(work, "payload")):
        subprocess.run([sys.executable, os.path.join(ROOT, "tools/bench/mkbenchpayload.py"), work],
                       check=True)
    subprocess.run(["cmake", "--build", build, "--target", "x7bench"], check=True,
                   stdout=subprocess.DEVNULL)
    env = dict(os.environ, ZIN_BUILD=build, ZIN_PREFIX_KIND="null")
    env.update(WINEDEBUG="-all", WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml=",
               WINEARCH="win64", WINEPREFIX=os.path.join(build, "wine", "bench"))
    env.pop("DISPLAY", None)
    if not os.path.exists(os.path.join(env["WINEPREFIX"], "system.reg")):
        subprocess.run(["bash", os.path.join(ROOT, "tests/wine/mkprefix.sh"), build, "null", "bench"],
                       check=True, env=env)
    subprocess.run(["wineserver", "-p"], env=env)  # fails harmlessly when one runs already
    subprocess.run(["wine", "cmd", "/c", "exit"], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    host = os.path.join(work, "x7bench_app.exe")
    subprocess.run(["wine", os.path.join(build, "bench", "x7bench.exe"), "embed",
                    "D:\\bench\\bench.7z", "D:\\bench\\x7bench_app.exe"], env=env, check=True)

    unpacked = 0
    for r, _, files in os.walk(os.path.join(work, "payload")):
        unpacked += sum(os.path.getsize(os.path.join(r, f)) for f in files)
    wine_out = os.path.join(env["WINEPREFIX"], "drive_c", "x7out")
    native_out = os.path.join(work, "native_out")
    inproc, whole, native, peaks, starts = [], [], [], [], []
    try:
        for i in range(a.runs + 1):  # the first pair warms the caches and is not counted
            for d in (wine_out, native_out):
                shutil.rmtree(d, ignore_errors=True)
                os.makedirs(d)
            t0 = time.perf_counter()
            p = subprocess.run(["wine", host, "run", "C:\\x7out"], env=env, capture_output=True,
                               text=True)
            t1 = time.perf_counter()
            fields = dict(kv.split("=") for kv in p.stdout.split())
            if p.returncode != 0 or fields.get("ok") != "1":
                sys.exit("Lua_UnCompress7z failed: %s %s" % (p.stdout, p.stderr))
            t2 = time.perf_counter()
            subprocess.run(["7zz", "x", "-mmt1", "-y", "-bso0", "-bsp0", "-o" + native_out, arc],
                           check=True)
            t3 = time.perf_counter()
            if i == 0:
                continue
            inproc.append(float(fields["seconds"]))
            whole.append(t1 - t0)
            peaks.append(int(fields["peak_working_set"]))
            starts.append(int(fields["start_working_set"]))
            native.append(t3 - t2)
    finally:
        subprocess.run(["wineserver", "-k"], env=env)
    ratios = [x / y for x, y in zip(inproc, native)]
    mb = unpacked / 1e6
    listing = subprocess.run(["7zz", "l", "-slt", arc], capture_output=True, text=True).stdout
    if "Blocks = 1\n" not in listing:
        sys.exit("the benchmark archive should be one solid block")
    block = unpacked
    limit = 2 * os.path.getsize(arc) + block + 16 * 2**20
    print("archive %d bytes, unpacked %d bytes in one solid block, %d runs" %
          (os.path.getsize(arc), unpacked, a.runs))
    print("Lua_UnCompress7z (Wine, in process)  s: %s" % stats(inproc))
    print("Lua_UnCompress7z (Wine, whole process) s: %s" % stats(whole))
    print("7zz x -mmt1 (native)                s: %s" % stats(native))
    print("ratio Wine/native (pairwise)          : %s   target <= 1.40" % stats(ratios))
    print("MB/s unpacked: Wine %.1f, native %.1f" % (mb / statistics.median(inproc),
                                                      mb / statistics.median(native)))
    print("peak working set MiB: %s   limit %.1f" % (stats([x / 2**20 for x in peaks]),
                                                     limit / 2**20))
    print("  of which before the call (engine, Wine):  %s" % stats([x / 2**20 for x in starts]))
    print("  growth during the call:                   %s   (archive x2 + block = %.1f)" % (
        stats([(p - s) / 2**20 for p, s in zip(peaks, starts)]),
        (2 * os.path.getsize(arc) + block) / 2**20))


if __name__ == "__main__":
    main()
