#!/usr/bin/env python3
"""How closely our engine renders the word processor's own documents.

Every HWPX and HWP 5 document of the corpus carries the word processor's picture of its first
page (Preview/PrvImage.png, or the PrvImage stream) and its text (Preview/PrvText.txt, or the
PrvText stream, UTF-16LE). kestrin-convert writes our first-page picture and our text of each
document, and two figures say how close they are:

- picture similarity: both pictures to grayscale, resized to 181 x 256 (aspect ignored),
  Gaussian blur of 2 pixels, normalised cross-correlation (ImageMagick `compare -metric NCC`).
  Two different documents score 0.01 to 0.12; the same picture shifted by a few pixels about
  0.95. A blank preview (one colour) gives no figure.
- text match: our text against the preview text, both without the "<" and ">" cell marks and
  without white space; the characters of the preview text that our text matches in order
  (difflib's matching blocks), over the preview text's length.

Usage: fidelity.py <build folder> [--corpus DIR] [--markdown FILE]
Needs ImageMagick and, for HWP 5 previews, gsf (Debian libgsf-bin).
"""

import argparse
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

PICTURE_GOAL = 0.6
TEXT_GOAL = 0.95


def hwpx_preview(path, picture_out):
    with zipfile.ZipFile(path) as package:
        names = set(package.namelist())
        text = package.read("Preview/PrvText.txt").decode("utf-8", "replace") if "Preview/PrvText.txt" in names else None
        if "Preview/PrvImage.png" in names:
            with open(picture_out, "wb") as out:
                out.write(package.read("Preview/PrvImage.png"))
        else:
            picture_out = None
    return text, picture_out


def hwp_preview(path, picture_out):
    def stream(name):
        result = subprocess.run(["gsf", "cat", path, name], capture_output=True)
        return result.stdout if result.returncode == 0 and result.stdout else None

    text_bytes = stream("PrvText")
    picture = stream("PrvImage")
    if picture:
        with open(picture_out, "wb") as out:
            out.write(picture)
    return (text_bytes.decode("utf-16-le", "replace") if text_bytes else None), (picture_out if picture else None)


def comparable(text):
    return re.sub(r"[\s<>]", "", text)


def text_match(ours, reference):
    reference = comparable(reference)
    if not reference:
        return None
    # The preview holds the first page or so; our text is the whole document, so only a
    # window at its start, half as long again as the preview text, is compared (a longer one
    # would find scattered characters anywhere).
    ours = comparable(ours)[: len(reference) * 3 // 2 + 20]
    matcher = difflib.SequenceMatcher(None, reference, ours, autojunk=False)
    return sum(block.size for block in matcher.get_matching_blocks()) / len(reference)


def normalised(picture, out):
    subprocess.run(["convert", picture, "-flatten", "-colorspace", "Gray", "-resize", "181x256!",
                    "-gaussian-blur", "0x2", out], check=True, capture_output=True)
    return out


def is_blank(picture):
    deviation = subprocess.run(["identify", "-format", "%[fx:standard_deviation]", picture],
                               capture_output=True, text=True).stdout
    try:
        return float(deviation) < 0.002
    except ValueError:
        return True


def picture_similarity(ours, reference, work):
    a = normalised(ours, os.path.join(work, "a.png"))
    b = normalised(reference, os.path.join(work, "b.png"))
    result = subprocess.run(["compare", "-metric", "NCC", a, b, "null:"], capture_output=True, text=True)
    try:
        return float(result.stderr.split()[0])
    except (ValueError, IndexError):
        return None


def convert_all(converter, documents, kind, out_dir):
    """Our picture or text of every document, in one batch on all processors."""
    run = subprocess.run([converter, "--quiet", "--to", kind, "--out-dir", out_dir] + documents,
                         capture_output=True, text=True)
    errors = {}
    for line in run.stderr.splitlines():
        for document in documents:
            prefix = "kestrin-convert: %s: " % document
            if line.startswith(prefix):
                errors[document] = line[len(prefix):]
    return errors


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--corpus", default=os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                          "..", "..", "..", "shared", "corpus")))
    parser.add_argument("--markdown")
    args = parser.parse_args()

    converter = os.path.join(os.path.abspath(args.build), "bin", "kestrin-convert")
    if not os.path.exists(converter):
        sys.exit("build the kestrin-convert target first: " + converter)
    if not os.path.isdir(args.corpus):
        sys.exit("no corpus at " + args.corpus)
    if not shutil.which("gsf"):
        sys.exit("gsf is not installed (apt-get install libgsf-bin)")

    work = tempfile.mkdtemp(prefix="fidelity-")
    tables = []
    for kind, reader in (("hwpx", hwpx_preview), ("hwp", hwp_preview)):
        folder = os.path.join(args.corpus, kind)
        if not os.path.isdir(folder):
            continue
        documents = sorted(os.path.join(folder, name) for name in os.listdir(folder) if name.lower().endswith("." + kind))
        ours_dir = os.path.join(work, kind)
        # Names are unique within a folder, so the outputs (stem.png, stem.txt) are too.
        errors = convert_all(converter, documents, "png", ours_dir)
        errors.update(convert_all(converter, documents, "txt", ours_dir))
        rows = []
        for document in documents:
            stem = os.path.splitext(os.path.basename(document))[0]
            reference_text, reference_picture = reader(document, os.path.join(work, "reference.png"))
            ours_png = os.path.join(ours_dir, stem + ".png")
            ours_txt = os.path.join(ours_dir, stem + ".txt")
            picture = None
            # Some documents were saved without a preview picture: like a blank one, it gives
            # no figure.
            preview = "none" if reference_picture is None else ("blank" if is_blank(reference_picture) else "")
            blank = preview != ""
            if os.path.exists(ours_png) and not blank:
                picture = picture_similarity(ours_png, reference_picture, work)
            text = None
            if os.path.exists(ours_txt) and reference_text is not None:
                with open(ours_txt, encoding="utf-8", errors="replace") as f:
                    text = text_match(f.read(), reference_text)
            rows.append((os.path.basename(document), errors.get(document), preview, picture, text))
            print("%-50s %-8s %-8s %s" % (os.path.basename(document)[:50],
                                         preview or ("-" if picture is None else "%.3f" % picture),
                                         "-" if text is None else "%.3f" % text,
                                         errors.get(document, "")), flush=True)
        tables.append((kind, rows))

    lines = []
    for kind, rows in tables:
        opened = [r for r in rows if r[1] is None]
        with_preview = [r for r in rows if r[2] == ""]
        pictures_ok = [r for r in with_preview if r[3] is not None and r[3] >= PICTURE_GOAL]
        with_text = [r for r in rows if r[4] is not None or r[1] is not None]
        texts_ok = [r for r in rows if r[4] is not None and r[4] >= TEXT_GOAL]
        summary = ("%s: %d documents, %d opened; picture similarity >= %.1f on %d of %d with a preview that is not "
                   "blank; text match >= %.2f on %d of %d" % (kind.upper(), len(rows), len(opened), PICTURE_GOAL,
                                                              len(pictures_ok), len(with_preview), TEXT_GOAL,
                                                              len(texts_ok), len(with_text)))
        print(summary)
        lines += ["", "### " + kind.upper(), "", summary + ".", "",
                  "| document | picture similarity | text match | not opened |", "|---|---|---|---|"]
        for name, error, preview, picture, text in rows:
            lines.append("| %s | %s | %s | %s |" % (name, {"none": "no preview", "blank": "blank preview"}.get(preview) if preview else
                                                     ("-" if picture is None else "%.3f" % picture),
                                                     "-" if text is None else "%.3f" % text,
                                                     (error or "").replace("|", "/")))
    if args.markdown:
        with open(args.markdown, "w", encoding="utf-8") as out:
            out.write("\n".join(lines).lstrip("\n") + "\n")
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
