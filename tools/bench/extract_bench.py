#!/usr/bin/env python3
"""Extraction benchmark: Lua_UnCompress7z under Wine (resource mode) against
native `7zz x -mmt1` on the same archive, at several core counts.

extract_bench.py [--runs N] [--build DIR] [--kind product|small ...] [--cores "1 2 4"]
                 [--today-exe X7BENCH.exe] [--before-exe X7BENCH.exe] [--transaction]

For each payload kind (mkbenchpayload.py: product, a real product's shape with
already-compressed packs; small, many small files) it embeds the packaging
step's archive as "_7Z" "APP.7Z" in a copy of the bench host and runs, bound
to the first C cores by taskset for each C of --cores, in turn: ours, the
peer given by --today-exe (a bench host built from an earlier tree, carrying
the same files as one solid block, the archive layout of that time) and
7zz x -mmt1; with --before-exe also a bench host built from an earlier tree
on the same archive as ours (a change's cost before and after); with
--transaction ours runs inside an install transaction (journal, record and
commit in its time), as the installer does. The Wine figure is the time of the Lua_UnCompress7z call inside
the process, with the process's peak working set. One warm-up round, then N
rounds (default 5); every figure printed is a ratio against a peer of the
same round. A persistent wineserver runs in a prefix of its own (BUILD/wine/bench).
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def st(xs, f="%6.3f"):
    return ("median " + f + "  min " + f + "  max " + f) % (statistics.median(xs), min(xs), max(xs))


def dos(build, path):
    return "D:\\" + os.path.relpath(path, build).replace("/", "\\")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--build", default=os.environ.get("ZIN_BUILD_DIR", os.path.join(ROOT, "build")))
    ap.add_argument("--kind", nargs="+", default=["product", "small"], choices=["product", "small"])
    ap.add_argument("--cores", default="1 2 4")
    ap.add_argument("--today-exe", help="bench host of an earlier tree (x7bench.exe)")
    ap.add_argument("--before-exe", help="bench host of an earlier tree, run on our archive")
    ap.add_argument("--transaction", action="store_true", help="ours inside an install transaction")
    a = ap.parse_args()
    if a.runs < 1:
        sys.exit("--runs must be at least 1")
    cores = [int(c) for c in a.cores.split()]
    if not cores or any(c < 1 or c > os.cpu_count() for c in cores):
        sys.exit("--cores: core counts of this machine")
    build = os.path.abspath(a.build)
    work = os.path.join(build, "bench")
    subprocess.run(["cmake", "--build", build, "--target", "x7bench"], check=True,
                   stdout=subprocess.DEVNULL)
    env = dict(os.environ, ZIN_BUILD=build, ZIN_PREFIX_KIND="null")
    env.update(WINEDEBUG="-all", WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml=",
               WINEARCH="win64", WINEPREFIX=os.path.join(build, "wine", "bench"))
    env.pop("DISPLAY", None)
    env.pop("ZIN_EXTRACT_THREADS", None)
    if not os.path.exists(os.path.join(env["WINEPREFIX"], "system.reg")):
        subprocess.run(["bash", os.path.join(ROOT, "tests/wine/mkprefix.sh"), build, "null", "bench"],
                       check=True, env=env)
    subprocess.run(["wineserver", "-p"], env=env)  # fails harmlessly when one runs already
    subprocess.run(["wine", "cmd", "/c", "exit"], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    today = None
    if a.today_exe:
        today = os.path.join(work, "x7today.exe")
        shutil.copyfile(a.today_exe, today)
    before = None
    if a.before_exe:
        before = os.path.join(work, "x7before.exe")
        shutil.copyfile(a.before_exe, before)
    wine_out = os.path.join(env["WINEPREFIX"], "drive_c", "x7out")
    native_out = os.path.join(work, "native_out")
    try:
        for kind in a.kind:
            kw = os.path.join(work, kind)
            arc, single = os.path.join(kw, "bench.7z"), os.path.join(kw, "single.7z")
            if not (os.path.exists(arc) and os.path.exists(single)):
                subprocess.run([sys.executable, os.path.join(ROOT, "tools/bench/mkbenchpayload.py"),
                                work, "--kind", kind], check=True)
            hosts = {"ours": (os.path.join(build, "bench", "x7bench.exe"), arc,
                              os.path.join(kw, "x7ours.exe"))}
            if today:
                hosts["today"] = (today, single, os.path.join(kw, "x7today_app.exe"))
            if before:
                hosts["before"] = (before, arc, os.path.join(kw, "x7before_app.exe"))
            for exe, archive, app in hosts.values():
                subprocess.run(["wine", exe, "embed", dos(build, archive), dos(build, app)], env=env,
                               check=True)
            payload = os.path.join(kw, "payload")
            size = sum(os.path.getsize(os.path.join(r, f)) for r, _, fs in os.walk(payload) for f in fs)
            count = sum(len(fs) for _, _, fs in os.walk(payload))
            rows = {}
            for i in range(a.runs + 1):  # the first round warms the caches and is not counted
                for c in cores:
                    cpus = ["taskset", "-c", "0-%d" % (c - 1)]
                    for name, (_, _, app) in hosts.items():
                        shutil.rmtree(wine_out, ignore_errors=True)
                        os.makedirs(wine_out)
                        tx = ["tx"] if a.transaction and name == "ours" else []
                        p = subprocess.run(cpus + ["wine", app, "run", "C:\\x7out"] + tx, env=env,
                                           capture_output=True, text=True)
                        fields = dict(kv.split("=") for kv in p.stdout.split())
                        if p.returncode != 0 or fields.get("ok") != "1":
                            sys.exit("%s: Lua_UnCompress7z failed: %s %s" % (name, p.stdout, p.stderr))
                        if i == 0:
                            chk = subprocess.run([sys.executable, os.path.join(ROOT, "tools/bench/checktree.py"),
                                                  payload, wine_out] + (["--extra", "Uninst.rec"] if tx else []),
                                                 capture_output=True, text=True)
                            if chk.returncode != 0:
                                sys.exit("%s: extracted files differ: %s" % (name, chk.stdout))
                        rows.setdefault((name, c), []).append(
                            (float(fields["seconds"]), int(fields["peak_working_set"])))
                    shutil.rmtree(native_out, ignore_errors=True)
                    t0 = time.perf_counter()
                    p = subprocess.run(cpus + ["/usr/bin/time", "-f", "%M", "7zz", "x", "-mmt1", "-y",
                                               "-bso0", "-bsp0", "-o" + native_out, arc],
                                       check=True, capture_output=True, text=True)
                    t1 = time.perf_counter()
                    rows.setdefault(("7zz", c), []).append((t1 - t0, int(p.stderr.split()[-1]) * 1024))
            rows = {k: v[1:] for k, v in rows.items()}
            print("%s payload: %d files, %d bytes; archive %d bytes (one block: %d, %+.2f %%); %d rounds"
                  % (kind, count, size, os.path.getsize(arc), os.path.getsize(single),
                     100.0 * (os.path.getsize(arc) - os.path.getsize(single)) / os.path.getsize(single),
                     a.runs))

            def ratio(x, y, c, col=0):
                return [p[col] / q[col] for p, q in zip(rows[(x, c)], rows[(y, c)])]
            for c in cores:
                print("  %d core%s: ours / 7zz -mmt1 %s" % (c, "s" if c > 1 else " ", st(ratio("ours", "7zz", c))))
                if before:
                    print("           ours / before      %s" % st(ratio("ours", "before", c)))
                if today:
                    print("           ours / today       %s%s" % (st(ratio("ours", "today", c)),
                          "   goal <= 1: %s" % ("met" if statistics.median(ratio("ours", "today", c)) <= 1
                                                  else "MISSED") if c == 1 else ""))
            base = cores[0]
            print("  ours at C cores / ours at %d: %s" % (base, "   ".join(
                "%d: %.3f" % (c, statistics.median([p[0] / q[0] for p, q in zip(rows[("ours", c)], rows[("ours", base)])]))
                for c in cores[1:])))
            print("  7zz at C cores / 7zz at %d:   %s" % (base, "   ".join(
                "%d: %.3f" % (c, statistics.median([p[0] / q[0] for p, q in zip(rows[("7zz", c)], rows[("7zz", base)])]))
                for c in cores[1:])))
            for c in cores:
                peers = "ours / 7zz %s" % st(ratio("ours", "7zz", c, 1), "%5.2f")
                if today:
                    peers += "   ours / today %s" % st(ratio("ours", "today", c, 1), "%5.2f")
                mib = max(p[1] for p in rows[("ours", c)]) / 2**20
                print("  peak working set at %d: %s   (ours at most %.1f MiB)" % (c, peers, mib))
    finally:
        subprocess.run(["wineserver", "-k"], env=env)


if __name__ == "__main__":
    main()
