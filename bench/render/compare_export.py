#!/usr/bin/env python3
"""Whole-process export comparison: our engine against LibreOffice Writer (headless).

For each size (100 and 400 pages by default) the engine's tool writes a two-column document
of Korean exam-like text and the same paragraphs one a line; this script turns the lines into
a flat ODT with the same page (A4, same margins, two columns, Nanum Myeongjo 10 pt, 160 %
line height). Then each program converts its document to PDF, and its first page to PNG, as
separate processes, timed from start to exit. The two programs take turns run by run; every
pair gives a ratio ours / LibreOffice, reported as min / median / max. LibreOffice's profile
is made by a warm-up run first so that no run pays for it.

With --peer bare the peer is instead bench/render's bare_pango_export, the same text set by
Pango and Cairo alone with nothing kept once drawn: the floor for our PDF export's time and
memory (PDF only).

Usage: compare_export.py <build folder> [--peer libreoffice|bare] [--pages 100,400] [--runs 5] [--work DIR]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

from flat_odt import paragraph_style, write_flat_odt
from paired_runs import PairedRuns, format_spread, pdf_pages, png_size


def write_fodt(text_path, fodt_path):
    body = paragraph_style("Body", 10)
    with open(text_path, encoding="utf-8") as source:
        paragraphs = [(body, line.rstrip("\n")) for line in source]
    write_flat_odt(fodt_path, paragraphs, columns=2)


def compare_with_bare(tool, bare, args):
    work = args.work or tempfile.mkdtemp(prefix="render-bare-")
    os.makedirs(work, exist_ok=True)
    print("work folder: %s (%d paired runs, whole process; min / median / max)" % (work, args.runs))
    print("%-6s %-11s %-23s %-23s %-20s %8s %8s" %
          ("pages", "pages out", "ours s", "bare s", "ours / bare", "ours MiB", "bare MiB"))
    for pages in [int(p) for p in args.pages.split(",")]:
        doc = os.path.join(work, "exam%d.hwp" % pages)
        text = os.path.join(work, "exam%d.txt" % pages)
        subprocess.run([tool, "make", str(pages), doc, text], check=True, stdout=subprocess.DEVNULL)
        ours_pdf = os.path.join(work, "ours%d.pdf" % pages)
        bare_pdf = os.path.join(work, "bare%d.pdf" % pages)
        runs = PairedRuns()
        for _ in range(args.runs):
            runs.run_pair([tool, "pdf", doc, ours_pdf], [bare, text, bare_pdf], work)
        print("%-6d %-11s %-23s %-23s %-20s %8.0f %8.0f" %
              (pages, "%d, %d" % (pdf_pages(ours_pdf), pdf_pages(bare_pdf)), format_spread(runs.seconds(runs.ours)),
               format_spread(runs.seconds(runs.peer)), format_spread(PairedRuns.spread(runs.ratios())),
               runs.peak_mib(runs.ours), runs.peak_mib(runs.peer)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--pages", default="100,400")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--peer", choices=("libreoffice", "bare"), default="libreoffice")
    parser.add_argument("--work")
    args = parser.parse_args()

    tool = os.path.join(os.path.abspath(args.build), "bench", "render_bench_tool")
    bare = os.path.join(os.path.abspath(args.build), "bench", "bare_pango_export")
    soffice = shutil.which("soffice")
    if not os.path.exists(tool):
        sys.exit("build the render_bench_tool target first: " + tool)
    if args.peer == "bare":
        if not os.path.exists(bare):
            sys.exit("build the bare_pango_export target first: " + bare)
        return compare_with_bare(tool, bare, args)
    if not soffice:
        sys.exit("LibreOffice is not installed (apt-get install --no-install-recommends libreoffice-writer-nogui libreoffice-draw-nogui)")
    work = args.work or tempfile.mkdtemp(prefix="render-compare-")
    os.makedirs(work, exist_ok=True)
    profile = "-env:UserInstallation=file://" + os.path.join(work, "lo-profile")

    def lo(convert_to, source, outdir):
        return [soffice, profile, "--headless", "--convert-to", convert_to, "--outdir", outdir, source]

    rows = []
    for pages in [int(p) for p in args.pages.split(",")]:
        doc = os.path.join(work, "exam%d.hwp" % pages)
        text = os.path.join(work, "exam%d.txt" % pages)
        fodt = os.path.join(work, "exam%d.fodt" % pages)
        subprocess.run([tool, "make", str(pages), doc, text], check=True, stdout=subprocess.DEVNULL)
        write_fodt(text, fodt)
        ours_dir = os.path.join(work, "ours%d" % pages)
        lo_dir = os.path.join(work, "lo%d" % pages)
        os.makedirs(ours_dir, exist_ok=True)
        os.makedirs(lo_dir, exist_ok=True)
        subprocess.run(lo("pdf", fodt, lo_dir), check=True, capture_output=True)  # warm-up, makes the profile

        ours_pdf = os.path.join(ours_dir, "exam.pdf")
        ours_png = os.path.join(ours_dir, "exam.png")
        pdf, png = PairedRuns(), PairedRuns()
        for _ in range(args.runs):
            pdf.run_pair([tool, "pdf", doc, ours_pdf], lo("pdf", fodt, lo_dir), work)
            png.run_pair([tool, "png", doc, ours_png, "96"], lo("png", fodt, lo_dir), work)
        lo_pdf = os.path.join(lo_dir, "exam%d.pdf" % pages)
        lo_png = os.path.join(lo_dir, "exam%d.png" % pages)
        rows.append((pages, "PDF", pdf_pages(ours_pdf), pdf_pages(lo_pdf), pdf))
        rows.append((pages, "first page PNG", "%dx%d" % png_size(ours_png), "%dx%d" % png_size(lo_png), png))

    print("work folder: %s (%d paired runs, whole process; min / median / max)" % (work, args.runs))
    print("%-6s %-15s %-10s %-10s %-23s %-23s %-20s %8s %8s" %
          ("pages", "export", "ours out", "LO out", "ours s", "LO s", "ours / LO", "ours MiB", "LO MiB"))
    for pages, kind, ours_out, lo_out, runs in rows:
        print("%-6d %-15s %-10s %-10s %-23s %-23s %-20s %8.0f %8.0f" %
              (pages, kind, ours_out, lo_out, format_spread(runs.seconds(runs.ours)),
               format_spread(runs.seconds(runs.peer)), format_spread(PairedRuns.spread(runs.ratios())),
               runs.peak_mib(runs.ours), runs.peak_mib(runs.peer)))


if __name__ == "__main__":
    main()
