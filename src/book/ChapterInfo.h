#pragma once

// The chapter entry: one node of the book's structure as the chapter tree and the later
// steps of a run see it (the book root, a chapter, a small unit, a section, an answer sheet).

#include "book/Json.h"

#include <cstdint>
#include <string>

class CChapterInfo {
public:
    CChapterInfo() = default;
    CChapterInfo(std::string label, std::string fileName, std::string kind, std::string extraText,
                 int32_t firstNumber = 0, int32_t secondNumber = 0);
    // Lists delete entries through a pointer to this class.
    virtual ~CChapterInfo() = default;

    CChapterInfo(const CChapterInfo&) = delete;
    CChapterInfo& operator=(const CChapterInfo&) = delete;

    // Made empty with the entry and destroyed with it; nothing fills or reads it.
    JsonObject spareObject;
    // The tree item's text, in the ANSI code page.
    std::string label;
    // The chapter key: base name of the chapter's document "{book folder}/{name}.hwp", its
    // packed file "{book folder}/{name}.qxe" and its bookmark. Empty for the book root and
    // for small units.
    std::string fileName;
    // 0 in every entry; nothing reads it.
    int32_t spareNumber = 0;
    // A kind key (book/BookKinds.h).
    std::string kind;
    // Exam and test sections: the items' exam keys in decimal, joined with ","; otherwise
    // empty.
    std::string extraText;
    // The values given when the entry is made; the system makes every entry with 0 and 0,
    // and the test-section guard of the chapter commands reads the first.
    int32_t firstNumber = 0;
    int32_t secondNumber = 0;
};
