// Book descriptions as a broken or hostile web service might send them, each through a whole
// run: kestrin must end normally, write nothing outside its own folders, and build what the
// description still allows.

#include "RunFixture.h"

#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A file name that, taken as a path, would land in the system's temporary folder.
std::string EscapeMarker()
{
    return "kestrin-escape-" + std::to_string(getpid());
}

std::string Cover(const std::string& fileNameJson)
{
    return R"({"chapter_type_id": "cover", "file_name": )" + fileNameJson +
           R"(, "format_file_key": 101, "chapter_name": "표지"})";
}

std::string ExamSection(const std::string& fileNameJson, const std::string& examListJson)
{
    return R"({"section_type_id": "s-exam", "file_name": )" + fileNameJson +
           R"(, "format_file_key": 111, "section_name": "기출", "exam_list": )" + examListJson + "}";
}

std::string Unit(const std::string& sectionsJson)
{
    return R"({"chapter_type_id": "unit", "file_name": "unit1", "format_file_key": 105, "chapter_name": "단원",
               "sunit_list": [{"chapter_name": "소단원", "chapter_type_id": "sunit", "section_list": [)" +
           sectionsJson + "]}]}";
}

constexpr const char* kItem = R"({"exam_key": 1001, "examtext_key": 501, "exam_type": "obj", "answer_type": 1})";

class BadDescriptionTest : public CRobustRunTest {
protected:
    // Runs the description and checks that the run ended by itself and that nothing was
    // written outside the roaming folder's own two trees.
    void RunAndExpectContained(const std::string& text)
    {
        const std::string description = m_folder / "description.json";
        WriteFile(description, text);
        fs::remove_all(BookFolder());
        EXPECT_EQ(RunBook(description), 0) << Log();
        for (const std::string& path : ListTree(Roaming()))
            EXPECT_TRUE(path.starts_with("drennick") || path.starts_with("smart_back")) << path;
        for (const std::string& name : ListFolder(fs::temp_directory_path()))
            EXPECT_FALSE(name.starts_with(EscapeMarker())) << name;
        EXPECT_EQ(DamagedFinalFiles(), std::vector<std::string>{});
    }
};

TEST_F(BadDescriptionTest, BrokenTextBuildsNothingAndEndsNormally)
{
    const std::string small = ReadFile(SmallBook());
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> packed;
    } cases[] = {
        {"cut after a third", small.substr(0, small.size() / 3)},
        {"cut before the last brace", small.substr(0, small.rfind('}'))},
        {"nested a million arrays deep", std::string(1000000, '[') + std::string(1000000, ']')},
        {"nested objects without end", std::string(200000, '{') + "\"a\":"},
        {"a zero byte in the middle", small.substr(0, small.size() / 2) + std::string(1, '\0') +
                                          small.substr(small.size() / 2)},
        // Bytes that are not UTF-8 become replacement characters, one harmless file name.
        {"bytes that are not UTF-8", R"({"chapter_list": [{"chapter_type_id": "cover", "file_name": ")"
                                     "\xff\xfe\xc0" R"(", "format_file_key": 101}]})", {"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.qxe"}},
        {"only white space", " \r\n\t "},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        RunAndExpectContained(example.text);
        EXPECT_EQ(PackedChapters(), example.packed);
    }
}

TEST_F(BadDescriptionTest, ValuesOfTheWrongShapeAreSkippedAndTheRestIsBuilt)
{
    // Every record beside the last cover is wrong in some way; the last cover is built.
    const std::string text = std::string(R"({"chapter_list": [1, "text", null, [], true, {},)") +
                             R"({"chapter_type_id": 7, "file_name": "kind_is_a_number"},)" +
                             R"({"chapter_type_id": "cover", "file_name": ["a"], "format_file_key": "101"},)" +
                             R"({"chapter_type_id": "unit", "file_name": "unit1", "format_file_key": 1e400,)" +
                             R"( "sunit_list": {"not": "a list"}, "bunit_list": "none"},)" +
                             R"({"chapter_type_id": "unit", "file_name": "unit2", "format_file_key": -105,)" +
                             R"( "sunit_list": [1, {"chapter_type_id": "sunit", "section_list": [null, {"section_type_id": "s-exam",)" +
                             R"( "file_name": "u2_exam", "format_file_key": 111, "exam_list": "none"},)" +
                             R"( {"section_type_id": "s-exam", "file_name": "u2_keys", "format_file_key": 111,)" +
                             R"( "exam_list": [{"exam_key": -1, "exam_type": "obj"}, {"exam_key": 1e300},)" +
                             R"( {"exam_key": "1001"}, {"exam_key": 4294967297, "examtext_key": -501},)" +
                             R"( {"exam_key": 1002, "exam_type": "../../obj"}, 17]}]}]},)" + Cover("\"cover\"") +
                             "]}";
    RunAndExpectContained(text);
    EXPECT_TRUE(PathExists(BookFolder() + "/cover.qxe")) << Log();
    EXPECT_NE(Log().find("refused exam_type \"../../obj\""), std::string::npos) << Log();
}

TEST_F(BadDescriptionTest, HostileFileNamesNeverLeaveTheBookFolder)
{
    const std::string escape = "../../../../../" + EscapeMarker();
    const std::string names[] = {
        escape, "/tmp/" + EscapeMarker() + "-absolute", "..", ".", "", "a/b", "a\\\\b",
        "tab\\there", "new\\nline", std::string(300, 'n'), "x/../../../../../../" + EscapeMarker() + "-inner",
    };
    std::string covers;
    std::string sections;
    for (const std::string& name : names) {
        covers += Cover("\"" + name + "\"") + ",";
        sections += ExamSection("\"" + name + "\"", std::string("[") + kItem + "]") + ",";
    }
    RunAndExpectContained(R"({"chapter_list": [)" + covers + Unit(sections + ExamSection("\"fine\"", "[]")) +
                          R"(, {"chapter_type_id": "answer", "file_name": "answer", "format_file_key": 120}]})");

    // Only the chapters with usable names are stored; the refused ones are in the log.
    EXPECT_EQ(PackedChapters(), (std::vector<std::string>{"answer.qxe", "fine.qxe", "fine_answer.qxe", "unit1.qxe"})) << Log();
    EXPECT_NE(Log().find("has no usable file name"), std::string::npos) << Log();
}

} // namespace
