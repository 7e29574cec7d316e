#!/usr/bin/env python3
"""Writes data/books/sample.json, the sample book description, from the item sources in
data/content/items, so the exam records (type, passage, difficulty, pattern) always match
the generated content. Run it again after changing the items or the plan below."""

import json
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parents[2]


def read_items():
    items = {}
    for path in sorted((ROOT / "data/content/items").glob("*.txt")):
        key = None
        for line in path.read_text(encoding="utf-8").splitlines():
            header = re.fullmatch(r"\[(\d+)\]", line.strip())
            if header:
                key = int(header.group(1))
                items[key] = {"passage": 0, "difficulty": 2}
                continue
            field = re.fullmatch(r"([a-z_]+):\s*(.*)", line)
            if key is None or not field or not field.group(2):
                continue
            name, value = field.groups()
            if name in ("type", "pattern"):
                items[key][name] = value
            elif name in ("passage", "difficulty"):
                items[key][name] = int(value)
    return items


def exam_records(items, keys):
    return [{"pat_name": items[k]["pattern"], "exam_key": k, "examtext_key": items[k]["passage"],
             "exam_type": items[k]["type"], "difficulty": items[k]["difficulty"],
             "answer_type": 1 if items[k]["type"] == "obj" else 2} for k in keys]


def keys(first, last, *extra):
    return list(range(first, last + 1)) + list(extra)


# (unit file name, title, template, big units, [(small unit, kind, concept key, exam keys,
#  memo)], unit-test keys)
UNITS = [
    ("u1", "문학 - 시와 노래", 105, ["현대시의 이해", "고전 시가의 이해"],
     [("현대시의 이해", 110, keys(1001, 1002) + keys(1005, 1016), False),
      ("고전 시가의 이해", 114, keys(1017, 1030), True)],
     [1003, 1004] + keys(1031, 1036)),
    ("u2", "독서 - 글의 구조와 논증", 106, ["인문·사회 글 읽기", "과학·기술 글 읽기"],
     [("인문·사회 글 읽기", 115, keys(1037, 1052), False),
      ("과학·기술 글 읽기", 116, keys(1053, 1066), True)],
     keys(1067, 1072)),
    ("u3", "문법 - 국어의 구조", 107, ["음운과 단어", "문장과 표현"],
     [("음운과 단어", 117, keys(1073, 1088), False),
      ("문장과 표현", 118, keys(1089, 1102), True)],
     keys(1103, 1108)),
]


def unit_chapter(items, unit):
    name, title, template, big_units, small_units, test_keys = unit
    sunits = []
    for index, (sunit_name, concept_key, exam_keys, memo) in enumerate(small_units, start=1):
        prefix = f"{name}_{index}"
        sections = [
            {"section_type_id": "s-concept", "file_name": f"{prefix}_concept", "format_file_name": "개념 정리",
             "format_file_key": concept_key, "section_name": sunit_name},
            {"section_type_id": "s-exam", "file_name": f"{prefix}_s-exam", "format_file_name": "기출 문제",
             "format_file_key": 111, "section_name": f"{sunit_name} 기출", "sub_title": title,
             "p_no": 1, "bunit_name": sunit_name, "is_exam_key": 1, "is_difficulty": 1,
             "exam_list": exam_records(items, exam_keys)},
        ]
        if memo:
            sections.append({"section_type_id": "s-memo", "file_name": f"{prefix}_memo",
                             "format_file_name": "메모", "format_file_key": 113})
        sunits.append({"chapter_name": sunit_name, "chapter_type_id": "sunit", "section_list": sections})
    sunits.append({"chapter_name": f"{title} 단원 평가", "chapter_type_id": "unit-test", "section_list": [
        {"section_type_id": "unit-test", "file_name": f"{name}_s-test", "format_file_name": "단원 평가",
         "format_file_key": 112, "section_name": f"{title.split(' - ')[1]} 단원 평가", "sub_title": title,
         "p_no": 0, "test_code": f"T-{name}", "is_exam_key": 1, "is_difficulty": 0,
         "exam_list": exam_records(items, test_keys)}]})
    exam_count = sum(len(s[2]) for s in small_units) + len(test_keys)
    return {"chapter_type_id": "unit", "file_name": name, "format_file_name": f"{UNITS.index(unit) + 1}단원",
            "format_file_key": template, "chapter_name": title, "exam_count": exam_count,
            "bunit_list": [{"bunit_name": b} for b in big_units], "sunit_list": sunits}


def main():
    items = read_items()
    chapters = [
        {"chapter_type_id": "cover", "file_name": "cover", "format_file_name": "표지", "format_file_key": 101,
         "chapter_name": "고등 국어 내신 완성", "sub_title": "문학 · 독서 · 문법 1학기 기출 문제집"},
        {"chapter_type_id": "inside", "file_name": "inside", "format_file_name": "간지", "format_file_key": 102},
        {"chapter_type_id": "index", "file_name": "index", "format_file_name": "차례", "format_file_key": 103},
        {"chapter_type_id": "memo", "file_name": "memo", "format_file_name": "메모", "format_file_key": 104},
        {"chapter_type_id": "answer", "file_name": "answer", "format_file_key": 120, "add_info": 0},
    ]
    # The answer chapter is declared before the units, so every answer sheet has its template.
    chapters = chapters[:4] + [chapters[4]] + [unit_chapter(items, unit) for unit in UNITS]
    book = {"chapter_list": chapters}
    out = ROOT / "data/books/sample.json"
    out.write_text(json.dumps(book, ensure_ascii=False, indent=1) + "\n", encoding="utf-8")
    count = sum(len(s["exam_list"]) for c in chapters for u in c.get("sunit_list", [])
                for s in u["section_list"] if "exam_list" in s)
    print(f"{out}: {len(chapters)} chapters, {count} items")


if __name__ == "__main__":
    main()
