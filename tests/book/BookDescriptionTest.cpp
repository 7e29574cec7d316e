// Reading the book description: its two shapes, what counts as nothing read and what as not
// a book, and the code-page round trip of its texts.

#include "book/BookDescription.h"

#include "BookFolderTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using CBookDescriptionTest = CBookFolderTest;

// Lists the chapter_type_id of each chapter record in record order. A record without that key
// gives an empty text, which is how the table below tells a non-object element from a real
// chapter.
std::vector<std::string> ChapterKinds(const CBookDescription& description)
{
    std::vector<std::string> kinds;
    for (const JsonObject* record : description.GetChapterRecords())
        kinds.push_back(GetTextValue(*record, "chapter_type_id"));
    return kinds;
}

TEST_F(CBookDescriptionTest, ShapeDecidesWhichRecordsAreChapters)
{
    struct Case {
        const char* name;
        const char* text;
        BookShape shape;
        std::vector<std::string> kinds;
    };
    // A non-empty array under chapter_list makes a whole book with one record per element, so the
    // count always equals the array length. An empty, null, text or object list, or no list at
    // all, leaves a single chapter whose record is the root. With a repeated key the last value
    // wins: the empty array in the last case decides the shape, not the one-element array before
    // it.
    const Case cases[] = {
        {"chapters in array order",
         R"({"chapter_type_id":"memo","chapter_list":[{"chapter_type_id":"cover"},{"chapter_type_id":"unit"}]})",
         BookShape::WholeBook, {"cover", "unit"}},
        {"empty list: the root is the chapter", R"({"chapter_type_id":"cover","chapter_list":[]})",
         BookShape::SingleChapter, {"cover"}},
        {"no list", R"({"chapter_type_id":"unit"})", BookShape::SingleChapter, {"unit"}},
        {"null list", R"({"chapter_type_id":"index","chapter_list":null})", BookShape::SingleChapter, {"index"}},
        {"text list", R"({"chapter_type_id":"memo","chapter_list":"cover"})", BookShape::SingleChapter, {"memo"}},
        {"object list", R"({"chapter_type_id":"inside","chapter_list":{"a":{}}})", BookShape::SingleChapter,
         {"inside"}},
        {"element that is not an object is an empty record",
         R"({"chapter_list":[5,{"chapter_type_id":"memo"},{"chapter_type_id":"index"}]})", BookShape::WholeBook,
         {"", "memo", "index"}},
        {"only non-objects", R"({"chapter_list":[[],null]})", BookShape::WholeBook, {"", ""}},
        {"empty root", "{}", BookShape::SingleChapter, {""}},
        {"repeated list key keeps the last",
         R"({"chapter_list":[{"chapter_type_id":"cover"}],"chapter_list":[],"chapter_type_id":"answer"})",
         BookShape::SingleChapter, {"answer"}},
    };
    for (const Case& c : cases) {
        auto description = CBookDescription::CreateFromAnsiText(c.text);
        // ASSERT rather than EXPECT, because a failed parse leaves no description to query; the
        // loop stops there and the case name tells which row failed.
        ASSERT_TRUE(description.IsOk()) << c.name;
        EXPECT_EQ(description->GetShape(), c.shape) << c.name;
        EXPECT_EQ(ChapterKinds(description.Value()), c.kinds) << c.name;
    }
}

TEST_F(CBookDescriptionTest, SingleChapterRecordIsTheRootItself)
{
    auto description = CBookDescription::CreateFromAnsiText(R"({"chapter_type_id":"cover","file_name":"c1"})");
    ASSERT_TRUE(description.IsOk());
    ASSERT_EQ(description->GetChapterRecords().size(), 1u);
    // Compares addresses, not contents: the only record in the single-chapter shape is the root
    // object itself.
    EXPECT_EQ(description->GetChapterRecords()[0], &description->GetRoot());
}

TEST_F(CBookDescriptionTest, RecordsOutliveAMoveOfTheDescription)
{
    auto created = CBookDescription::CreateFromAnsiText(
        R"({"chapter_list":[{"chapter_type_id":"cover","file_name":"c1"},{"chapter_type_id":"unit"}]})");
    ASSERT_TRUE(created.IsOk());
    // Moving out of the result moves the description. Reading file_name through the moved-to
    // object then checks that the stored record pointers still lead to live records rather than
    // into the moved-from one.
    const CBookDescription description = std::move(created).Value();
    ASSERT_EQ(description.GetChapterRecords().size(), 2u);
    EXPECT_EQ(GetTextValue(*description.GetChapterRecords()[0], "file_name"), "c1");
}

TEST_F(CBookDescriptionTest, NothingReadAndNotABookAreDifferentFailures)
{
    struct Case {
        const char* name;
        std::string text;
        ErrorKind kind;
    };
    // Only zero-length text counts as nothing read (NotFound). Text that is there but has no
    // object root, including whitespace alone, is Invalid. A null or array root fails here
    // although the JSON reader accepts such texts, so the object check is made by the description.
    const Case cases[] = {
        {"empty text", "", ErrorKind::NotFound},
        {"root is an array", R"([{"chapter_type_id":"cover"}])", ErrorKind::Invalid},
        {"root is text", R"("cover")", ErrorKind::Invalid},
        {"root is null", "null", ErrorKind::Invalid},
        {"not JSON", "chapter_type_id=cover", ErrorKind::Invalid},
        {"only whitespace", " \r\n", ErrorKind::Invalid},
        {"trailing text", R"({"chapter_type_id":"cover"} x)", ErrorKind::Invalid},
        {"trailing comma", R"({"chapter_list":[{"chapter_type_id":"cover"},]})", ErrorKind::Invalid},
    };
    for (const Case& c : cases) {
        auto description = CBookDescription::CreateFromAnsiText(c.text);
        ASSERT_FALSE(description.IsOk()) << c.name;
        EXPECT_EQ(description.GetError().kind, c.kind) << c.name;
    }
}

TEST_F(CBookDescriptionTest, FileIsReadWholeAndMissingOrEmptyFilesReadAsNothing)
{
    const std::string path = Roaming() + "/velmora.dat";
    // A path that does not exist and an existing zero-byte file give the same NotFound kind, so
    // callers cannot tell them apart by the error kind.
    auto missing = CBookDescription::CreateFromFile(path);
    ASSERT_FALSE(missing.IsOk());
    EXPECT_EQ(missing.GetError().kind, ErrorKind::NotFound);

    WriteFile(path, "");
    auto empty = CBookDescription::CreateFromFile(path);
    ASSERT_FALSE(empty.IsOk());
    EXPECT_EQ(empty.GetError().kind, ErrorKind::NotFound);

    // A file past the description's size cap is refused before it is parsed, as too large
    // rather than missing, and the refusal is logged; one at the cap is read.
    const std::string record = "{\"chapter_type_id\":\"cover\"}";
    // The record is 27 bytes, so padding of kMaxBookDescriptionSize - 27 + 1 spaces makes the file
    // exactly one byte over the cap. Trailing spaces are plain whitespace, so only the size can
    // make this read fail.
    WriteFile(path, record + std::string(kMaxBookDescriptionSize - record.size() + 1, ' '));
    auto oversized = CBookDescription::CreateFromFile(path);
    ASSERT_FALSE(oversized.IsOk());
    EXPECT_EQ(oversized.GetError().kind, ErrorKind::TooLarge);
    // ReadBookDescriptionText reports the same TooLarge kind, so the refusal comes from reading
    // the text, not from building the description.
    EXPECT_EQ(ReadBookDescriptionText(path).GetError().kind, ErrorKind::TooLarge);
    EXPECT_NE(ActionLog().find("larger than"), std::string::npos);
    // Padding one byte shorter lands exactly on the cap, which is allowed: the limit is inclusive.
    WriteFile(path, record + std::string(kMaxBookDescriptionSize - record.size(), ' '));
    EXPECT_TRUE(CBookDescription::CreateFromFile(path).IsOk());

    // A description spread over many read blocks comes in whole.
    std::string big = R"({"chapter_list":[)";
    for (int i = 0; i < 5000; ++i)
        big += std::string(i ? "," : "") + R"({"chapter_type_id":"memo","file_name":"m)" + std::to_string(i) + "\"}";
    big += "]}";
    WriteFile(path, big);
    auto whole = CBookDescription::CreateFromFile(path);
    ASSERT_TRUE(whole.IsOk());
    ASSERT_EQ(whole->GetChapterRecords().size(), 5000u);
    // The last record's name, m4999, shows that the tail of the file was read, not just its start.
    EXPECT_EQ(GetTextValue(*whole->GetChapterRecords()[4999], "file_name"), "m4999");
}

TEST_F(CBookDescriptionTest, RecordsAreTakenOutWithoutACopy)
{
    struct Case {
        const char* text;
        size_t index;
        const char* fileName;
    };
    const Case cases[] = {
        {R"({"chapter_type_id":"unit","file_name":"u1","sunit_list":[{"chapter_name":"a"}]})", 0, "u1"},
        {R"({"chapter_list":[{"file_name":"c1"},{"file_name":"u2","sunit_list":[{}]}]})", 1, "u2"},
    };
    // Case one is a single-chapter root, so index 0 takes the root's own content; case two takes
    // the second element of a list.
    for (const Case& c : cases) {
        auto description = CBookDescription::CreateFromAnsiText(c.text);
        ASSERT_TRUE(description.IsOk()) << c.text;
        const JsonObject& inPlace = *description->GetChapterRecords()[c.index];
        // Keeps the address of the sunit_list value from before the take, so identity, not equal
        // content, can be checked afterwards.
        const JsonValue* units = inPlace.at(u"sunit_list").get();

        std::unique_ptr<JsonObject> taken = description->TakeChapterRecord(c.index);
        EXPECT_EQ(GetTextValue(*taken, "file_name"), c.fileName);
        EXPECT_EQ(taken->at(u"sunit_list").get(), units) << "the same values, not copies of them";
        // The taken slot stays in the list as an empty object, so the record count and the indices
        // of the other records do not change.
        EXPECT_TRUE(description->GetChapterRecords()[c.index]->empty());
    }
}

TEST_F(CBookDescriptionTest, TextsComeOutInTheAnsiCodePage)
{
    // "제1장" and "한글 이름" in UTF-8, as the host writes them, and a character that CP949 lacks.
    const std::string path = Roaming() + "/velmora.dat";
    WriteFile(path, "{\"file_name\":\"\xEC\xA0\x9C\x31\xEC\x9E\xA5\","
                    "\"chapter_name\":\"\xED\x95\x9C\xEA\xB8\x80 \xEC\x9D\xB4\xEB\xA6\x84\","
                    "\"sub_title\":\"a\xF0\x9F\x98\x80z\"}");

    // Under the fixture's UTF-8 code page the texts come out byte for byte as they were written.
    auto utf8 = CBookDescription::CreateFromFile(path);
    ASSERT_TRUE(utf8.IsOk());
    const JsonObject& utf8Record = *utf8->GetChapterRecords()[0];
    EXPECT_EQ(GetTextValue(utf8Record, "file_name"), "\xEC\xA0\x9C\x31\xEC\x9E\xA5");
    EXPECT_EQ(GetTextValue(utf8Record, "chapter_name"), "\xED\x95\x9C\xEA\xB8\x80 \xEC\x9D\xB4\xEB\xA6\x84");
    EXPECT_EQ(GetTextValue(utf8Record, "sub_title"), "a\xF0\x9F\x98\x80z");

    // Switching the code page for the rest of this test makes the next read convert the same file.
    CScopedEnvironment codepage("KESTRIN_ANSI_CODEPAGE", std::string("CP949"));
    auto cp949 = CBookDescription::CreateFromFile(path);
    ASSERT_TRUE(cp949.IsOk());
    const JsonObject& cp949Record = *cp949->GetChapterRecords()[0];
    EXPECT_EQ(GetTextValue(cp949Record, "file_name"), "\xC1\xA6\x31\xC0\xE5");
    EXPECT_EQ(GetTextValue(cp949Record, "chapter_name"), "\xC7\xD1\xB1\xDB \xC0\xCC\xB8\xA7");
    // The four-byte character that has no CP949 form becomes one question mark, and the letters
    // around it are kept.
    EXPECT_EQ(GetTextValue(cp949Record, "sub_title"), "a?z");
}

} // namespace
