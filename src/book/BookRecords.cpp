/*
 * Converts objects of the parsed book description into flat chapter, small unit, section and exam
 * records, reading every key through the typed JSON readers. File names and exam types become path
 * parts later, so they pass through ReadPathName: a value that fails the single-component check
 * comes back as the empty text and gets one action log line. Chapter, small unit and section
 * records keep pointers into the parsed tree; the exam record holds only copied texts and numbers.
 */
#include "book/BookRecords.h"

#include "storage/ActionLog.h"
#include "storage/PathNames.h"

namespace {

// A name read from the description that must be one path component.
std::string ReadPathName(const JsonObject& record, std::string_view key)
{
    std::string name = GetTextValue(record, key);
    // An empty value returns here without a log line, so a missing or non-text key is never
    // reported as a refusal.
    if (name.empty() || IsSafePathComponent(name))
        return name;
    WriteActionLog("Book description: refused " + std::string(key) + " \"" + ShowValueInLog(name) +
                   "\", which is not a single file name; it is handled as missing");
    return {};
}

} // namespace

JsonRecordList GetRecordList(const JsonObject& object, std::string_view key)
{
    JsonRecordList records;
    for (const JsonValue* element : GetListValue(object, key))
        records.push_back(&element->object);
    return records;
}

std::string ReadChapterFileName(const JsonObject& record)
{
    return ReadPathName(record, "file_name");
}

std::string ReadExamType(const JsonObject& record)
{
    return ReadPathName(record, "exam_type");
}

bool IsSafeBookCode(const std::string& bookCode)
{
    return IsSafePathComponent(bookCode);
}

CChapterRecord ReadChapterRecord(const JsonObject& record)
{
    CChapterRecord chapter;
    chapter.source = &record;
    chapter.chapterTypeId = GetTextValue(record, "chapter_type_id");
    chapter.fileName = ReadChapterFileName(record);
    chapter.formatFileName = GetTextValue(record, "format_file_name");
    chapter.formatFileKey = GetIntValue(record, "format_file_key");
    chapter.chapterName = GetTextValue(record, "chapter_name");
    chapter.subTitle = GetTextValue(record, "sub_title");
    chapter.examCount = GetIntValue(record, "exam_count");
    chapter.sunitList = GetRecordList(record, "sunit_list");
    // Each bunit_list element adds one name, the empty text when its bunit_name is missing, so
    // bunitNames has as many entries as the list.
    for (const JsonObject* bigUnit : GetRecordList(record, "bunit_list"))
        chapter.bunitNames.push_back(GetTextValue(*bigUnit, "bunit_name"));
    return chapter;
}

CSmallUnitRecord ReadSmallUnitRecord(const JsonObject& record)
{
    CSmallUnitRecord smallUnit;
    smallUnit.source = &record;
    smallUnit.chapterName = GetTextValue(record, "chapter_name");
    smallUnit.chapterTypeId = GetTextValue(record, "chapter_type_id");
    smallUnit.sectionList = GetRecordList(record, "section_list");
    return smallUnit;
}

CSectionRecord ReadSectionRecord(const JsonObject& record)
{
    CSectionRecord section;
    section.source = &record;
    section.sectionTypeId = GetTextValue(record, "section_type_id");
    // Sections use the chapter file name check too, so a refused section file name is logged and
    // read as empty in the same way.
    section.fileName = ReadChapterFileName(record);
    section.formatFileName = GetTextValue(record, "format_file_name");
    section.formatFileKey = GetIntValue(record, "format_file_key");
    section.sectionName = GetTextValue(record, "section_name");
    section.subTitle = GetTextValue(record, "sub_title");
    section.examList = GetRecordList(record, "exam_list");
    section.pNo = GetIntValue(record, "p_no");
    // With a missing, zero or negative p_no the bunit_name key is not read at all, and bunitName
    // stays empty even when the key is present.
    if (section.pNo > 0)
        section.bunitName = GetTextValue(record, "bunit_name");
    section.testCode = GetTextValue(record, "test_code");
    section.isExamKey = GetIntValue(record, "is_exam_key");
    section.isDifficulty = GetIntValue(record, "is_difficulty");
    return section;
}

CExamRecord ReadExamRecord(const JsonObject& record)
{
    CExamRecord exam;
    exam.patName = GetTextValue(record, "pat_name");
    exam.examKey = GetIntValue(record, "exam_key");
    exam.examtextKey = GetIntValue(record, "examtext_key");
    exam.examType = ReadExamType(record);
    exam.difficulty = GetIntValue(record, "difficulty");
    exam.answerType = GetIntValue(record, "answer_type");
    return exam;
}
