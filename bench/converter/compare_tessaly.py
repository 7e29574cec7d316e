#!/usr/bin/env python3
"""First-page pictures of many documents: tessaly (through velmora-host) against LibreOffice.

Every picture is one whole process, as a host would run it: `velmora-host tessaly DOC`
hands the document to tessaly through its launch block and waits for the picture; LibreOffice
converts the same text with `soffice --headless --convert-to png`. The two take turns
document by document so that a busy moment of the machine falls on both.

Usage: compare_tessaly.py <build folder> [--count 100] [--work DIR]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def timed(argv, env):
    start = time.perf_counter()
    result = subprocess.run(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit("%s failed (%d): %s" % (" ".join(argv), result.returncode, result.stderr.decode(errors="replace")))
    return elapsed


def png_size(path):
    with open(path, "rb") as f:
        header = f.read(24)
    return int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--count", type=int, default=100)
    parser.add_argument("--work")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    host = os.path.join(build, "bin", "velmora-host")
    maker = os.path.join(build, "bench", "tessaly_bench_docs")
    soffice = shutil.which("soffice")
    for needed in (host, os.path.join(build, "bin", "tessaly"), maker):
        if not os.path.exists(needed):
            sys.exit("build the tessaly, velmora-host and tessaly_bench_docs targets first: " + needed)
    if not soffice:
        sys.exit("LibreOffice is not installed (apt-get install --no-install-recommends libreoffice-writer-nogui)")

    work = args.work or tempfile.mkdtemp(prefix="tessaly-compare-")
    docs = os.path.join(work, "docs")
    lo_out = os.path.join(work, "lo")
    os.makedirs(docs, exist_ok=True)
    os.makedirs(lo_out, exist_ok=True)
    subprocess.run([maker, docs, str(args.count)], check=True)

    env = dict(os.environ, KESTRIN_HEADLESS="1")
    profile = "-env:UserInstallation=file://" + os.path.join(work, "lo-profile")

    def lo(source):
        return [soffice, profile, "--headless", "--infilter=Text (encoded):UTF8,LF,,,", "--convert-to", "png",
                "--outdir", lo_out, source]

    names = ["doc-%03d" % n for n in range(1, args.count + 1)]
    timed(lo(os.path.join(docs, names[0] + ".txt")), env)  # warm-up: makes LibreOffice's profile

    ours, theirs = [], []
    for name in names:
        ours.append(timed([host, "tessaly", os.path.join(docs, name + ".hwp")], env))
        theirs.append(timed(lo(os.path.join(docs, name + ".txt")), env))

    ours_sizes = {png_size(os.path.join(docs, n + ".png")) for n in names}
    lo_sizes = {png_size(os.path.join(lo_out, n + ".png")) for n in names}
    leftovers = [f for f in os.listdir(docs) if f.endswith(".bmp")]

    print("work folder: %s (%d documents, one whole process per picture)" % (work, args.count))
    print("%-12s %10s %12s %12s   %s" % ("", "total s", "mean s/pic", "median s/pic", "picture sizes"))
    for label, times, sizes in (("tessaly", ours, ours_sizes), ("LibreOffice", theirs, lo_sizes)):
        print("%-12s %10.2f %12.3f %12.3f   %s" % (label, sum(times), statistics.mean(times),
                                                 statistics.median(times),
                                                 ", ".join("%dx%d" % s for s in sorted(sizes))))
    print("ratio (LibreOffice / tessaly, per picture): %.1fx mean, %.1fx median" %
          (statistics.mean(theirs) / statistics.mean(ours), statistics.median(theirs) / statistics.median(ours)))
    if leftovers:
        sys.exit("bitmaps left behind: %s" % leftovers)


if __name__ == "__main__":
    main()
