#!/usr/bin/env python3
"""Whole-process export comparison: our engine against LibreOffice Writer (headless).

For each size (100 and 400 pages by default) the engine's tool writes a two-column document
of Korean exam-like text and the same paragraphs one a line; this script turns the lines into
a flat ODT with the same page (A4, same margins, two columns, Nanum Myeongjo 10 pt, 160 %
line height). Then each program converts its document to PDF, and its first page to PNG, as
separate processes, timed from start to exit; the median of the runs is reported with the
ratio. LibreOffice's profile is made by a warm-up run first so that no run pays for it.

Usage: compare_export.py <build folder> [--pages 100,400] [--runs 3] [--work DIR]
"""

import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from xml.sax.saxutils import escape

FODT_HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:font-face-decls>
  <style:font-face style:name="NanumMyeongjo" svg:font-family="NanumMyeongjo"
   xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"/>
 </office:font-face-decls>
 <office:styles>
  <style:style style:name="Standard" style:family="paragraph">
   <style:paragraph-properties fo:line-height="160%" fo:text-align="justify"/>
   <style:text-properties style:font-name="NanumMyeongjo" fo:font-size="10pt"
    style:font-name-asian="NanumMyeongjo" style:font-size-asian="10pt"/>
  </style:style>
 </office:styles>
 <office:automatic-styles>
  <style:page-layout style:name="pm1">
   <style:page-layout-properties fo:page-width="595.28pt" fo:page-height="841.89pt"
    fo:margin-top="85.04pt" fo:margin-bottom="85.04pt" fo:margin-left="56.69pt" fo:margin-right="56.69pt">
    <style:columns fo:column-count="2" fo:column-gap="22.68pt"/>
   </style:page-layout-properties>
  </style:page-layout>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Standard" style:page-layout-name="pm1"/>
 </office:master-styles>
 <office:body><office:text>
"""
FODT_TAIL = "</office:text></office:body></office:document>\n"


def write_fodt(text_path, fodt_path):
    with open(text_path, encoding="utf-8") as source, open(fodt_path, "w", encoding="utf-8") as out:
        out.write(FODT_HEAD)
        for line in source:
            out.write('<text:p text:style-name="Standard">%s</text:p>\n' % escape(line.rstrip("\n")))
        out.write(FODT_TAIL)


def timed(argv, cwd):
    """Wall time of one process from start to exit, and its peak memory in MiB."""
    start = time.perf_counter()
    process = subprocess.Popen(argv, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit("%s failed: %s" % (" ".join(argv), process.stderr.read().decode(errors="replace")))
    return elapsed, usage.ru_maxrss / 1024.0


def paired_runs(ours, theirs, cwd, runs):
    """Alternates the two programs run by run, so that a busy moment of the machine falls on
    both alike; gives (median seconds, peak MiB) for each."""
    results = ([], [])
    for _ in range(runs):
        results[0].append(timed(ours, cwd))
        results[1].append(timed(theirs, cwd))
    return [(statistics.median(r[0] for r in side), max(r[1] for r in side)) for side in results]


def pdf_pages(path):
    info = subprocess.run(["pdfinfo", path], capture_output=True, text=True, check=True).stdout
    for line in info.splitlines():
        if line.startswith("Pages:"):
            return int(line.split()[1])
    return -1


def png_size(path):
    with open(path, "rb") as f:
        header = f.read(24)
    return int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--pages", default="100,400")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--work")
    args = parser.parse_args()

    tool = os.path.join(os.path.abspath(args.build), "bench", "render_bench_tool")
    soffice = shutil.which("soffice")
    if not os.path.exists(tool):
        sys.exit("build the render_bench_tool target first: " + tool)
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
        (t_ours_pdf, m_ours_pdf), (t_lo_pdf, m_lo_pdf) = paired_runs(
            [tool, "pdf", doc, ours_pdf], lo("pdf", fodt, lo_dir), work, args.runs)
        (t_ours_png, m_ours_png), (t_lo_png, m_lo_png) = paired_runs(
            [tool, "png", doc, ours_png, "96"], lo("png", fodt, lo_dir), work, args.runs)
        lo_pdf = os.path.join(lo_dir, "exam%d.pdf" % pages)
        lo_png = os.path.join(lo_dir, "exam%d.png" % pages)
        rows.append((pages, "PDF", pdf_pages(ours_pdf), pdf_pages(lo_pdf), t_ours_pdf, t_lo_pdf, m_ours_pdf, m_lo_pdf))
        rows.append((pages, "first page PNG", "%dx%d" % png_size(ours_png), "%dx%d" % png_size(lo_png),
                     t_ours_png, t_lo_png, m_ours_png, m_lo_png))

    print("work folder: %s (median of %d runs, whole process)" % (work, args.runs))
    print("%-6s %-15s %-12s %-12s %10s %10s %8s %9s %9s" %
          ("pages", "export", "ours out", "LO out", "ours s", "LO s", "ratio", "ours MiB", "LO MiB"))
    for pages, kind, ours_out, lo_out, t_ours, t_lo, m_ours, m_lo in rows:
        print("%-6d %-15s %-12s %-12s %10.3f %10.3f %7.1fx %9.0f %9.0f" %
              (pages, kind, ours_out, lo_out, t_ours, t_lo, t_lo / t_ours, m_ours, m_lo))


if __name__ == "__main__":
    main()
