#!/usr/bin/env python3
"""Whole-book benchmark: generates books of many exam items end to end and measures them.

For every book size it writes a book description, starts the local service on free ports
with a content folder that holds one item archive per exam key, and runs kestrin headless
through velmora-host, exactly as a user's start would:

  cold   a fresh roaming folder and cache folder: every template, item and passage is
         downloaded, every paragraph shaped
  warm   the same folders without the book folder: the item and format caches and the
         shaped lines are on disk, every chapter is built again
  regen  (largest book only) one packed exam section and the packed book are deleted, and
         the next start builds that section again and assembles the book anew

Each run reports the wall time, the time per item, the peak memory (ru_maxrss of
velmora-host's wait4 rusage, which covers the kestrin process it started and reaped), the
CPU time of velmora-host and kestrin, and the CPU time the local service spent on the run;
each book reports its page count (read by bench/book_pages from the whole book's document,
outside the measured time).

With --pair-fixed-pauses every book is made twice, in two roaming folders, and the runs take
turns: cold with the fixed pauses restored (KESTRIN_FIXED_PAUSES=1), cold without them, warm
with, warm without, and so on. The ratio of each pair (without / with) is printed with the
page counts of both books, which must be the same.

  bench/book/book_bench.py [--build build] [--items 100,500,2000] [--work FOLDER]
                           [--pair-fixed-pauses] [--json FILE] [--keep]

The items of the generated books are the sample items (data/content) under new exam keys:
the archive and QR picture of sample item 1001 + (i mod 122) are linked under key 200000 + i,
so a cold run fetches and unpacks one archive per item, as a real book does. Sections hold
20 items; a unit holds four small units (concept and exam section) and a unit test, 100
items in all.
"""

import argparse
import json
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
SECTION_ITEMS = 20
FIRST_KEY = 200000
BOOK_CODE = "B2K0"
UNIT_TEMPLATES = (105, 106, 107)
CONCEPT_TEMPLATES = (110, 114, 115, 116, 117, 118)


def exam_archive_path(key):
    return "websvr/contents/common/exam/d6-%03d/d4-%02d/d2-%02d/ek-%d/%d-exam.zip" % (
        key // 1000000, (key % 1000000) // 10000, (key % 10000) // 100, key, key)


def qr_picture_path(key):
    return "contents/1/qr_code/%d/B%09d.png" % (key // 1000, key)


def make_content(sample_content, content, item_count):
    """The sample content plus one archive (and QR picture) per bench key, as hard links."""
    shutil.copytree(sample_content, content, copy_function=os.link)
    samples = json.loads((sample_content / "index.json").read_text(encoding="utf-8"))["items"]
    items = []
    for i in range(item_count):
        sample = samples[i % len(samples)]
        key = FIRST_KEY + i
        target = content / exam_archive_path(key)
        target.parent.mkdir(parents=True, exist_ok=True)
        os.link(sample_content / exam_archive_path(sample["exam_key"]), target)
        if sample["has_qr"]:
            picture = content / qr_picture_path(key)
            picture.parent.mkdir(parents=True, exist_ok=True)
            os.link(sample_content / qr_picture_path(sample["exam_key"]), picture)
        items.append({"pat_name": sample["pat_name"], "exam_key": key, "examtext_key": sample["examtext_key"],
                      "exam_type": sample["exam_type"], "difficulty": sample["difficulty"],
                      "answer_type": sample["answer_type"]})
    return items


def exam_section(kind, file_name, name, items, unit_title):
    section = {"section_type_id": kind, "file_name": file_name, "format_file_name": "기출 문제",
               "format_file_key": 111 if kind == "s-exam" else 112, "section_name": name,
               "sub_title": unit_title, "p_no": 1, "bunit_name": name, "is_exam_key": 1, "is_difficulty": 1,
               "exam_list": items}
    if kind == "unit-test":
        section["test_code"] = "T-" + file_name
    return section


def make_description(items):
    """Cover, divider, contents, memo, the answer chapter, then units of 100 items."""
    chapters = [
        {"chapter_type_id": "cover", "file_name": "cover", "format_file_name": "표지", "format_file_key": 101,
         "chapter_name": "벤치마크 문제집", "sub_title": "%d문항" % len(items)},
        {"chapter_type_id": "inside", "file_name": "inside", "format_file_name": "간지", "format_file_key": 102},
        {"chapter_type_id": "index", "file_name": "index", "format_file_name": "차례", "format_file_key": 103},
        {"chapter_type_id": "memo", "file_name": "memo", "format_file_name": "메모", "format_file_key": 104},
        {"chapter_type_id": "answer", "file_name": "answer", "format_file_key": 120, "add_info": 0},
    ]
    sections = [items[i:i + SECTION_ITEMS] for i in range(0, len(items), SECTION_ITEMS)]
    unit = 0
    while sections:
        unit += 1
        title = "%d단원" % unit
        small_units = []
        for small in range(1, 5):
            if len(sections) <= 1:
                break
            prefix = "u%d_%d" % (unit, small)
            name = "%d-%d 소단원" % (unit, small)
            small_units.append({"chapter_name": name, "chapter_type_id": "sunit", "section_list": [
                {"section_type_id": "s-concept", "file_name": prefix + "_concept", "format_file_name": "개념 정리",
                 "format_file_key": CONCEPT_TEMPLATES[(unit + small) % len(CONCEPT_TEMPLATES)],
                 "section_name": name},
                exam_section("s-exam", prefix + "_s-exam", name + " 기출", sections.pop(0), title)]})
        test_items = sections.pop(0)
        small_units.append({"chapter_name": title + " 단원 평가", "chapter_type_id": "unit-test", "section_list": [
            exam_section("unit-test", "u%d_s-test" % unit, title + " 단원 평가", test_items, title)]})
        chapters.append({"chapter_type_id": "unit", "file_name": "u%d" % unit, "format_file_name": title,
                         "format_file_key": UNIT_TEMPLATES[(unit - 1) % len(UNIT_TEMPLATES)], "chapter_name": title,
                         "exam_count": sum(len(s["section_list"][-1]["exam_list"]) for s in small_units),
                         "bunit_list": [{"bunit_name": title}], "sunit_list": small_units})
    return {"chapter_list": chapters}


class Service:
    """The local service on free ports, stopped when the benchmark ends."""

    def __init__(self, content, state):
        state.mkdir(parents=True)
        self.process = subprocess.Popen(
            [sys.executable, str(ROOT / "tools/service/local_service.py"), "--content", str(content), "--state",
             str(state), "--exit-with-parent"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        ports = state / "ports.json"
        deadline = time.monotonic() + 30
        while not ports.exists():
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise RuntimeError("the local service did not start")
            time.sleep(0.05)
        self.ports = json.loads(ports.read_text())

    def cpu_seconds(self):
        """CPU time of the service and its reaped children so far."""
        fields = pathlib.Path("/proc/%d/stat" % self.process.pid).read_text().rsplit(")", 1)[1].split()
        return sum(int(value) for value in fields[11:15]) / os.sysconf("SC_CLK_TCK")

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        self.process.wait(timeout=30)


def run_book(build, work, description, service, label, fixed_pauses=False):
    """One start of kestrin through velmora-host; returns the measured figures."""
    work.mkdir(parents=True, exist_ok=True)
    script = work / "automation.txt"
    script.write_text("timeout 3600\nwait-layout working\nclose\n")
    environment = dict(os.environ)
    environment.update({
        "KESTRIN_ROAMING": str(work / "roaming"), "KESTRIN_PROGRAM_FILES": str(build / "share/kestrin"),
        "XDG_CONFIG_HOME": str(work / "config"), "XDG_RUNTIME_DIR": str(work / "runtime"),
        "XDG_CACHE_HOME": str(work / "cache"),
        "KESTRIN_HEADLESS": "1", "KESTRIN_AUTOMATION": str(script),
        "KESTRIN_WEB_HOST": "127.0.0.1:%d" % service.ports["web"],
        "KESTRIN_CONTENT_HOST": "127.0.0.1:%d" % service.ports["content"],
        "KESTRIN_FILE_HOST": "127.0.0.1:%d" % service.ports["file"],
        "KESTRIN_CA_BUNDLE": service.ports["ca_bundle"]})
    environment.pop("KESTRIN_FIXED_PAUSES", None)
    if fixed_pauses:
        environment["KESTRIN_FIXED_PAUSES"] = "1"
    for folder in ("roaming/drennick/sorvane", "config", "runtime"):
        (work / folder).mkdir(parents=True, exist_ok=True)
    os.chmod(work / "runtime", 0o700)
    command = [str(build / "bin/velmora-host"), "kestrin", "--clg", "7", "--pri", "12", "--book", BOOK_CODE,
               "--mode", "create_velmora", "--title", "벤치마크 문제집", "--grade", "고1", "--version", "0",
               "--format-set", "basic", "--description", str(description), "--timeout", "120"]
    load = os.getloadavg()[0]
    service_cpu = service.cpu_seconds()
    start = time.monotonic()
    host = subprocess.Popen(command, env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    # Watchdog: a hung run is stopped instead of blocking the benchmark.
    deadline = start + 3600
    while True:
        pid, status, usage = os.wait4(host.pid, os.WNOHANG)
        if pid == host.pid:
            break
        if time.monotonic() > deadline:
            host.send_signal(signal.SIGTERM)
            pid, status, usage = os.wait4(host.pid, 0)
            break
        time.sleep(0.05)
    wall = time.monotonic() - start
    service_cpu = service.cpu_seconds() - service_cpu
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        raise RuntimeError("%s: velmora-host ended with %d: %s" % (label, code, host.stderr.read().decode()))
    host.stderr.close()
    return {"run": label, "wall_s": round(wall, 2), "cpu_s": round(usage.ru_utime + usage.ru_stime, 2),
            "service_cpu_s": round(service_cpu, 2), "peak_rss_mb": round(usage.ru_maxrss / 1024, 1),
            "load_before": round(load, 2), "pauses": "fixed" if fixed_pauses else "none"}


def book_folder(work):
    return work / "roaming/drennick/sorvane/velmora" / BOOK_CODE


def count_pages(build, work):
    document = book_folder(work) / (BOOK_CODE + ".hwp")
    return int(subprocess.run([str(build / "bench/book_pages"), str(document)], check=True, capture_output=True,
                              text=True).stdout)


def bench_book(build, work, item_count, regenerate, pair_fixed_pauses):
    work.mkdir(parents=True)
    items = make_content(build / "content", work / "content", item_count)
    description = work / "book.json"
    description.write_text(json.dumps(make_description(items), ensure_ascii=False), encoding="utf-8")
    service = Service(work / "content", work / "service")
    # One roaming folder per way of pausing; with pairs the two take turns run by run.
    books = [(work / "fixed", True), (work / "none", False)] if pair_fixed_pauses else [(work, False)]
    results = []
    try:
        for run in ("cold", "warm"):
            for folder, fixed in books:
                if run == "warm":
                    shutil.rmtree(book_folder(folder))
                results.append(run_book(build, folder, description, service, run, fixed))
                results[-1]["pages"] = count_pages(build, folder)
        if regenerate:
            middle = "u%d_2_s-exam" % max(1, item_count // 200)
            for folder, fixed in books:
                (book_folder(folder) / (middle + ".qxe")).unlink()
                (book_folder(folder) / (BOOK_CODE + ".qxb")).unlink()
                results.append(run_book(build, folder, description, service, "regen", fixed))
                results[-1]["pages"] = count_pages(build, folder)
    finally:
        service.stop()
    for result in results:
        result.update({"items": item_count, "ms_per_item": round(result["wall_s"] * 1000 / item_count, 1)})
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=str(ROOT / "build"))
    parser.add_argument("--items", default="100,500,2000")
    parser.add_argument("--work", help="folder for the runs (default: a temporary folder)")
    parser.add_argument("--pair-fixed-pauses", action="store_true",
                        help="make every book with and without the fixed pauses, run by run in turn")
    parser.add_argument("--json", help="also write the results to this file")
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    options = parser.parse_args()
    build = pathlib.Path(options.build).resolve()
    sizes = [int(size) for size in options.items.split(",")]
    work = pathlib.Path(options.work or tempfile.mkdtemp(prefix="book-bench-")).resolve()
    results = []
    try:
        for size in sizes:
            book = bench_book(build, work / str(size), size, size == max(sizes), options.pair_fixed_pauses)
            for result in book:
                print(json.dumps(result, ensure_ascii=False), flush=True)
            results += book
    finally:
        if not options.keep:
            shutil.rmtree(work, ignore_errors=True)

    print("\n| items | run | pauses | wall s | ms/item | CPU s | service CPU s | peak RSS MB | pages | load |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for r in results:
        print("| %(items)d | %(run)s | %(pauses)s | %(wall_s).1f | %(ms_per_item).1f | %(cpu_s).1f | %(service_cpu_s).1f "
              "| %(peak_rss_mb).0f | %(pages)d | %(load_before).1f |" % r)
    if options.pair_fixed_pauses:
        print("\n| items | run | wall s without / with the fixed pauses | pages with, without |")
        print("|---|---|---|---|")
        for r in results:
            if r["pauses"] != "none":
                continue
            fixed = next(f for f in results if f["items"] == r["items"] and f["run"] == r["run"]
                         and f["pauses"] == "fixed")
            print("| %d | %s | %.1f / %.1f = %.2f | %d, %d |" % (r["items"], r["run"], r["wall_s"], fixed["wall_s"],
                                                             r["wall_s"] / fixed["wall_s"], fixed["pages"], r["pages"]))
    cold = {r["items"]: r["wall_s"] for r in results if r["run"] == "cold" and r["pauses"] == "none"}
    for small, large in zip(sizes, sizes[1:]):
        print("cold growth %d -> %d items: %.2f times the time for %.1f times the items"
              % (small, large, cold[large] / cold[small], large / small))
    if options.json:
        pathlib.Path(options.json).write_text(json.dumps(results, ensure_ascii=False, indent=1) + "\n")


if __name__ == "__main__":
    main()
