#pragma once

// The sources of the sample content under data/content: exam items, passages and concept
// pages, written in a small text format (docs/content.md):
//
//   [1001]
//   type: obj
//   question:
//   윗글의 ...
//
// A block starts with its key in brackets; "name: value" sets a field, and a field whose
// value is left empty takes the following lines up to the next field or block. Lines that
// start with "#" (but not "##") are comments.

#include "platform/Result.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct CItemSource {
    uint32_t key = 0;
    std::string pattern;        // the item's pattern name in a book description
    std::string type;           // "obj" (five choices) or "sub" (written answer)
    int32_t passage = 0;        // passage key, 0 for none
    int difficulty = 2;         // 1 to 5
    bool hasQr = true;          // whether the file server has the item's QR picture
    std::vector<std::string> question; // paragraphs; "| " starts a line of a <보기> box
    std::vector<std::string> choices;  // "obj": exactly five
    std::string answer;                // "obj": 1 to 5; "sub": the model answer
    std::vector<std::string> explain;  // empty: the item has no explanation file
    std::string sourceFile;
};

struct CPassageSource {
    int32_t key = 0;
    std::string intro;                // the instruction above the passage
    std::vector<std::string> lines;   // paragraphs (or verse lines); empty lines separate stanzas
    std::string source;               // author and title, printed under the passage
    bool verse = false;               // "form: verse": lines as they stand, no indent
};

struct CConceptSource {
    int32_t key = 0;
    std::string title;
    std::string subtitle;
    // "## " a heading, "- " a point, "> " a tip box line, anything else a paragraph.
    std::vector<std::string> lines;
};

struct CContentSources {
    std::map<uint32_t, CItemSource> items;
    std::map<int32_t, CPassageSource> passages;
    std::map<int32_t, CConceptSource> concepts;
};

// Reads data/content (items/*.txt, passages.txt, concepts.txt) and checks every block:
// required fields, five choices for "obj", answers in range, passages that exist.
Result<CContentSources> LoadContentSources(const std::string& folder);

// The circled digit of an objective answer: 1 gives "①".
std::string CircledDigit(int number);
