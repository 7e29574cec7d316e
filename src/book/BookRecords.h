#pragma once

// The records of the book description and their readers. A chapter record is an element of
// "chapter_list" (or the root in the single-chapter shape); it holds small unit records in
// "sunit_list", which hold section records in "section_list", which hold exam records in
// "exam_list". Every key is read with the typed readers of book/Json.h, so a missing key or
// a value of the wrong kind reads as the empty text, 0 or the empty list, and a list element
// that is not an object reads as an object without keys.
//
// The records point into the parsed description: they stay valid while its root lives.
//
// Names that come from the description and end up in a path are checked here. A file name
// or an item type that is not one safe path component ("/", "\", "..", ".", NUL or control
// characters) is refused: it reads as the empty text, the refusal is written to the action
// log, and the builders treat it like a missing name, so nothing is ever written outside the
// folder it belongs to.

#include "book/Json.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The objects of a list key, in order; an element that is not an object gives an empty one.
using JsonRecordList = std::vector<const JsonObject*>;
JsonRecordList GetRecordList(const JsonObject& object, std::string_view key);

// "file_name" of a chapter or section record, or the empty text when it is missing or
// refused (refusals are logged).
std::string ReadChapterFileName(const JsonObject& record);

// "exam_type" of an exam record, or the empty text when it is missing or refused (refusals
// are logged); it names the item's frame and files.
std::string ReadExamType(const JsonObject& record);

// True when the book code can name the book's folders: one safe path component. Whoever
// forms a folder from the book code checks it first.
bool IsSafeBookCode(const std::string& bookCode);

struct CChapterRecord {
    const JsonObject* source = nullptr; // the record itself, for keys read by one builder only
    std::string chapterTypeId;
    std::string fileName; // checked, see ReadChapterFileName
    std::string formatFileName;
    int32_t formatFileKey = 0;
    std::string chapterName;
    std::string subTitle;
    int32_t examCount = 0;
    JsonRecordList sunitList;
    std::vector<std::string> bunitNames; // "bunit_name" of each object of "bunit_list"
};

struct CSmallUnitRecord {
    const JsonObject* source = nullptr;
    std::string chapterName;
    std::string chapterTypeId;
    JsonRecordList sectionList;
};

struct CSectionRecord {
    const JsonObject* source = nullptr;
    std::string sectionTypeId;
    std::string fileName; // checked, see ReadChapterFileName
    std::string formatFileName;
    int32_t formatFileKey = 0;
    std::string sectionName;
    std::string subTitle;
    JsonRecordList examList;
    int32_t pNo = 0;
    std::string bunitName; // read only when pNo is greater than 0
    std::string testCode;
    int32_t isExamKey = 0;
    int32_t isDifficulty = 0;
};

struct CExamRecord {
    std::string patName;
    int32_t examKey = 0;
    int32_t examtextKey = 0; // 0 when the item has no passage
    std::string examType; // checked, see ReadExamType
    int32_t difficulty = 0;
    int32_t answerType = 0;
};

CChapterRecord ReadChapterRecord(const JsonObject& record);
CSmallUnitRecord ReadSmallUnitRecord(const JsonObject& record);
CSectionRecord ReadSectionRecord(const JsonObject& record);
CExamRecord ReadExamRecord(const JsonObject& record);
