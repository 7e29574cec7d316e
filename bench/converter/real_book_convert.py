#!/usr/bin/env python3
"""kestrin-convert on a 400-page document of real word-processor content: time and peak memory
for the PDF and for the first-page picture, per document and per page.

The document is made by `real_book_maker` (built here) from the corpus documents, each a
chapter that starts on a new page, in a fixed order and round the list again until the
document has the pages asked for; it is saved as HWPX in the work folder. Each conversion is
one whole process (`kestrin-convert --jobs 1 BOOK OUT`), timed from start to exit, with the
peak resident memory of the converter and its child, as corpus_convert.py does; the PDF and
the picture runs take turns, so a busy moment of the machine falls on both.

Usage: real_book_convert.py <build folder> [--corpus DIR] [--pages 400] [--runs 3] [--work DIR]
"""

import argparse
import collections
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "render"))
from corpus_convert import run_once  # noqa: E402
from paired_runs import pdf_pages, png_size  # noqa: E402


def make_book(maker, corpus, pages, path):
    """The chapters of the book as (file, pages added), from the maker's report."""
    made = subprocess.run([maker, corpus, path, str(pages)], capture_output=True, text=True)
    if made.returncode != 0:
        sys.exit("real_book_maker failed:\n" + made.stdout[-2000:] + made.stderr)
    for line in made.stderr.splitlines():
        print(line)
    chapters = []
    for line in made.stdout.splitlines():
        if line.startswith("chapter "):
            fields = line.split("\t")
            chapters.append((fields[2], int(fields[4].split()[0])))
            if fields[-1] == "DIFFERS":
                print("chapter changed its page count in the book: " + line)
        else:
            print(line)
    return chapters


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--corpus", default=os.path.normpath(os.path.join(here, "..", "..", "..", "shared", "corpus")))
    parser.add_argument("--pages", type=int, default=400)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--work")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    converter = os.path.join(build, "bin", "kestrin-convert")
    maker = os.path.join(build, "bench", "real_book_maker")
    for program in (converter, maker):
        if not os.path.exists(program):
            sys.exit("build the kestrin-convert and real_book_maker targets first: " + program)
    work = args.work or tempfile.mkdtemp(prefix="real-book-")
    os.makedirs(work, exist_ok=True)
    book = os.path.join(work, "real-book.hwpx")
    print("work folder: " + work)

    chapters = make_book(maker, args.corpus, args.pages, book)
    by_format = collections.Counter()
    pages_by_format = collections.Counter()
    for name, added in chapters:
        kind = os.path.splitext(name)[1].lstrip(".").upper()
        by_format[kind] += 1
        pages_by_format[kind] += added
    print("chapters: " + ", ".join("%d from %s documents (%d pages)" % (by_format[k], k, pages_by_format[k])
                                   for k in sorted(by_format)))

    pdf = os.path.join(work, "real-book.pdf")
    png = os.path.join(work, "real-book.png")
    load_before = os.getloadavg()[0]
    pdf_runs, png_runs = [], []
    for _ in range(args.runs):
        for runs, output in ((pdf_runs, pdf), (png_runs, png)):
            seconds, mib, ok, errors = run_once([converter, "--quiet", "--jobs", "1", book, output])
            if not ok:
                sys.exit("kestrin-convert %s failed: %s" % (output, errors))
            runs.append((seconds, mib))
    load_after = os.getloadavg()[0]

    pages = pdf_pages(pdf)
    if pages != sum(added for _, added in chapters):
        print("the PDF has %d pages, the layout counted %d" % (pages, sum(added for _, added in chapters)))
    width, height = png_size(png)
    pdf_s = [r[0] for r in pdf_runs]
    png_s = [r[0] for r in png_runs]
    print("\n%s: %d pages, %.1f MiB, %d chapters" % (os.path.basename(book), pages, os.path.getsize(book) / 2**20,
                                                      len(chapters)))
    print("PDF: min / median / max %.3f / %.3f / %.3f s, %.2f ms per page, peak %.0f MiB (%.0f KiB per page)" %
          (min(pdf_s), statistics.median(pdf_s), max(pdf_s), 1000 * statistics.median(pdf_s) / pages,
           max(r[1] for r in pdf_runs), 1024 * max(r[1] for r in pdf_runs) / pages))
    print("first-page PNG (%d x %d): min / median / max %.3f / %.3f / %.3f s, peak %.0f MiB" %
          (width, height, min(png_s), statistics.median(png_s), max(png_s), max(r[1] for r in png_runs)))
    print("load average (1 min): %.2f before, %.2f after" % (load_before, load_after))


if __name__ == "__main__":
    main()
