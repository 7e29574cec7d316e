#!/usr/bin/env python3
"""How long velmora-host takes to hand a document to tessaly and see it end, against another host.

Both hosts convert the same documents (tessaly_bench_docs), one whole process a picture,
taking turns document by document (the first of each pair alternates), so a busy moment of
the machine falls on both. Prints per-pair ratios (this host / the other) as min, median and
max, and both hosts' median seconds per picture.

  bench/converter/compare_host_wait.py BUILD --other-host PATH [--count 40] [--work DIR]

The other host is typically velmora-host built from an earlier commit; it starts the same
tessaly (BUILD/bin/tessaly) through --program.
"""

import argparse
import os
import statistics
import subprocess
import tempfile
import time


def timed(command):
    start = time.monotonic()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.monotonic() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build")
    parser.add_argument("--other-host", required=True)
    parser.add_argument("--count", type=int, default=40)
    parser.add_argument("--work")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    tessaly = os.path.join(build, "bin", "tessaly")
    hosts = {"this": os.path.join(build, "bin", "velmora-host"), "other": os.path.abspath(args.other_host)}
    work = args.work or tempfile.mkdtemp(prefix="host-wait-")
    docs = os.path.join(work, "docs")
    os.makedirs(docs, exist_ok=True)
    subprocess.run([os.path.join(build, "bench", "tessaly_bench_docs"), docs, str(args.count)], check=True)
    os.environ["KESTRIN_HEADLESS"] = "1"

    def run(host, name):
        return timed([hosts[host], "tessaly", os.path.join(docs, name + ".hwp"), "--program", tessaly])

    names = ["doc-%03d" % n for n in range(1, args.count + 1)]
    run("this", names[0])  # warm-up: fonts and page cache
    seconds = {"this": [], "other": []}
    for index, name in enumerate(names):
        for host in (("this", "other") if index % 2 == 0 else ("other", "this")):
            seconds[host].append(run(host, name))
    ratios = [ours / theirs for ours, theirs in zip(seconds["this"], seconds["other"])]
    print("work folder: %s (%d documents)" % (work, args.count))
    for host in ("this", "other"):
        print("%-6s host: median %.3f s, min %.3f s, max %.3f s per picture" %
              (host, statistics.median(seconds[host]), min(seconds[host]), max(seconds[host])))
    print("ratio this / other per pair: min %.2f, median %.2f, max %.2f" %
          (min(ratios), statistics.median(ratios), max(ratios)))


if __name__ == "__main__":
    main()
