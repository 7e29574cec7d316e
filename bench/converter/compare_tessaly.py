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

# The whole-process timing and the PNG size reader of the export comparison.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "render"))
from compare_export import png_size, timed  # noqa: E402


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

    os.environ["KESTRIN_HEADLESS"] = "1"
    profile = "-env:UserInstallation=file://" + os.path.join(work, "lo-profile")

    def lo(source):
        return [soffice, profile, "--headless", "--infilter=Text (encoded):UTF8,LF,,,", "--convert-to", "png",
                "--outdir", lo_out, source]

    names = ["doc-%03d" % n for n in range(1, args.count + 1)]
    timed(lo(os.path.join(docs, names[0] + ".txt")), work)  # warm-up: makes LibreOffice's profile

    ours, theirs = [], []
    for name in names:
        ours.append(timed([host, "tessaly", os.path.join(docs, name + ".hwp")], work))
        theirs.append(timed(lo(os.path.join(docs, name + ".txt")), work))
        # One line a document, so that an interrupted run still tells what it measured.
        print("%s  tessaly %.3f s  LibreOffice %.3f s" % (name, ours[-1][0], theirs[-1][0]), flush=True)

    ours_sizes = {png_size(os.path.join(docs, n + ".png")) for n in names}
    lo_sizes = {png_size(os.path.join(lo_out, n + ".png")) for n in names}
    leftovers = [f for f in os.listdir(docs) if f.endswith(".bmp")]

    print("work folder: %s (%d documents, one whole process per picture)" % (work, args.count))
    print("%-12s %10s %12s %12s %9s   %s" % ("", "total s", "mean s/pic", "median s/pic", "peak MiB",
                                            "picture sizes"))
    for label, runs, sizes in (("tessaly", ours, ours_sizes), ("LibreOffice", theirs, lo_sizes)):
        seconds = [run[0] for run in runs]
        print("%-12s %10.2f %12.3f %12.3f %9.0f   %s" % (label, sum(seconds), statistics.mean(seconds),
                                                        statistics.median(seconds), max(run[1] for run in runs),
                                                        ", ".join("%dx%d" % s for s in sorted(sizes))))
    ours_s = [run[0] for run in ours]
    theirs_s = [run[0] for run in theirs]
    print("ratio (LibreOffice / tessaly, per picture): %.1fx mean, %.1fx median" %
          (statistics.mean(theirs_s) / statistics.mean(ours_s), statistics.median(theirs_s) / statistics.median(ours_s)))
    if leftovers:
        sys.exit("bitmaps left behind: %s" % leftovers)


if __name__ == "__main__":
    main()
