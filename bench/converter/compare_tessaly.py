#!/usr/bin/env python3
"""First-page pictures of many documents: tessaly (through velmora-host) against LibreOffice.

Every picture is one whole process, as a host would run it: `velmora-host tessaly DOC`
hands the document to tessaly through its launch block and waits for the picture; LibreOffice
converts the same document, written as a flat ODT with the same page, face, sizes, weight and
line height, with `soffice --headless --convert-to png`. The two take turns document by
document so that a busy moment of the machine falls on both; every pair gives a ratio
ours / LibreOffice, reported as min / median / max.

Usage: compare_tessaly.py <build folder> [--count 100] [--work DIR]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

# The paired whole-process timing and the styled documents of the export comparison.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "render"))
from flat_odt import paragraph_style, write_flat_odt  # noqa: E402
from paired_runs import PairedRuns, format_spread, png_size  # noqa: E402


def write_styled_copy(docs, name):
    """The flat ODT of one document: its heading and body as the engine's document has them."""
    with open(os.path.join(docs, name + ".style")) as style:
        heading_pt, body_pt, line_percent = (float(v) for v in style.read().split())
    heading = paragraph_style("Heading", heading_pt, line_percent, bold=True)
    body = paragraph_style("Body", body_pt, line_percent)
    with open(os.path.join(docs, name + ".txt"), encoding="utf-8") as text:
        lines = [line.rstrip("\n") for line in text]
    path = os.path.join(docs, name + ".fodt")
    write_flat_odt(path, [(heading, lines[0])] + [(body, line) for line in lines[1:]])
    return path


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
        return [soffice, profile, "--headless", "--convert-to", "png", "--outdir", lo_out, source]

    names = ["doc-%03d" % n for n in range(1, args.count + 1)]
    styled = {name: write_styled_copy(docs, name) for name in names}
    subprocess.run(lo(styled[names[0]]), check=True, capture_output=True)  # warm-up: makes LibreOffice's profile

    runs = PairedRuns()
    for name in names:
        (ours_s, _), (theirs_s, _) = runs.run_pair([host, "tessaly", os.path.join(docs, name + ".hwp")],
                                                   lo(styled[name]), work)
        # One line a document, so that an interrupted run still tells what it measured.
        print("%s  tessaly %.3f s  LibreOffice %.3f s  ours / LO %.3f" % (name, ours_s, theirs_s, ours_s / theirs_s),
              flush=True)

    ours_sizes = {png_size(os.path.join(docs, n + ".png")) for n in names}
    lo_sizes = {png_size(os.path.join(lo_out, n + ".png")) for n in names}
    leftovers = [f for f in os.listdir(docs) if f.endswith(".bmp")]

    print("work folder: %s (%d documents, one whole process per picture)" % (work, args.count))
    print("%-12s %10s %24s %9s   %s" % ("", "total s", "s/pic min / median / max", "peak MiB", "picture sizes"))
    for label, side, sizes in (("tessaly", runs.ours, ours_sizes), ("LibreOffice", runs.peer, lo_sizes)):
        print("%-12s %10.2f %24s %9.0f   %s" % (label, sum(run[0] for run in side), format_spread(runs.seconds(side)),
                                              runs.peak_mib(side), ", ".join("%dx%d" % s for s in sorted(sizes))))
    print("ratio per picture (tessaly / LibreOffice), min / median / max: %s" %
          format_spread(PairedRuns.spread(runs.ratios())))
    if leftovers:
        sys.exit("bitmaps left behind: %s" % leftovers)


if __name__ == "__main__":
    main()
