#!/usr/bin/env python3
"""kestrin-convert over the real documents of the corpus: time and peak memory per document
and per page, for the PDF and for the first-page picture.

Each conversion is one whole process (`kestrin-convert --jobs 1 DOC OUT`), timed from start to
exit, with the peak resident memory of the converter and its child (the conversion runs in a
child process). A document the engine cannot open is listed with its reason.

Usage: corpus_convert.py <build folder> [--corpus DIR] [--runs 3]
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "render"))
from paired_runs import pdf_pages  # noqa: E402


def run_once(argv):
    """Seconds, peak MiB (of the process and its children) and whether it succeeded."""
    start = time.perf_counter()
    process = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    return elapsed, usage.ru_maxrss / 1024.0, os.waitstatus_to_exitcode(status) == 0, process.stderr.read().decode(
        errors="replace").strip()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--corpus", default=os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                          "..", "..", "..", "shared", "corpus")))
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    converter = os.path.join(os.path.abspath(args.build), "bin", "kestrin-convert")
    if not os.path.exists(converter):
        sys.exit("build the kestrin-convert target first: " + converter)
    work = tempfile.mkdtemp(prefix="corpus-convert-")

    documents = []
    for kind in ("hwpx", "hwp"):
        folder = os.path.join(args.corpus, kind)
        if os.path.isdir(folder):
            documents += sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.lower().endswith("." + kind))

    print("%-48s %6s %22s %22s %8s" % ("document", "pages", "PDF s (median)", "PNG s (median)", "peak MiB"))
    rows, refused = [], []
    for document in documents:
        pdf = os.path.join(work, "out.pdf")
        png = os.path.join(work, "out.png")
        pdf_runs = [run_once([converter, "--quiet", "--jobs", "1", document, pdf]) for _ in range(args.runs)]
        if not pdf_runs[0][2]:
            refused.append((os.path.basename(document), pdf_runs[0][3].splitlines()[0] if pdf_runs[0][3] else "?"))
            continue
        png_runs = [run_once([converter, "--quiet", "--jobs", "1", document, png]) for _ in range(args.runs)]
        pages = pdf_pages(pdf)
        pdf_s = statistics.median(r[0] for r in pdf_runs)
        png_s = statistics.median(r[0] for r in png_runs)
        peak = max(r[1] for r in pdf_runs + png_runs)
        rows.append((os.path.basename(document), pages, pdf_s, png_s, peak))
        print("%-48s %6d %22.3f %22.3f %8.0f" % (os.path.basename(document)[:48], pages, pdf_s, png_s, peak), flush=True)

    if rows:
        total_pages = sum(r[1] for r in rows)
        print("\n%d documents converted, %d pages; %d not opened" % (len(rows), total_pages, len(refused)))
        print("PDF: %.2f s in all, median %.3f s per document, %.1f ms per page" %
              (sum(r[2] for r in rows), statistics.median(r[2] for r in rows), 1000 * sum(r[2] for r in rows) / total_pages))
        print("first-page PNG: %.2f s in all, median %.3f s per document" %
              (sum(r[3] for r in rows), statistics.median(r[3] for r in rows)))
        print("peak memory: median %.0f MiB, largest %.0f MiB (%s)" %
              (statistics.median(r[4] for r in rows), max(r[4] for r in rows), max(rows, key=lambda r: r[4])[0]))
    for name, reason in refused:
        print("not opened: %s: %s" % (name, reason))


if __name__ == "__main__":
    main()
