// Item and passage archives from a content server that wants to write outside the item
// cache, each fetched by a whole run: the archive is refused and deleted, its section is
// given up with the download message, and nothing appears outside the item's folder.

#include "RunFixture.h"
#include "ZipTestSupport.h"

#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string EscapeMarker()
{
    return "kestrin-archive-escape-" + std::to_string(getpid());
}

// Enough "../" to climb from any item folder to the root, then into the temporary folder.
std::string ClimbToTemporaryFolder()
{
    std::string climb;
    for (int i = 0; i < 30; ++i)
        climb += "../";
    return climb + fs::temp_directory_path().relative_path().string() + "/";
}

class HostileArchiveTest : public CRobustRunTest {};

TEST_F(HostileArchiveTest, TraversalEntriesAreRefusedAndNothingLeavesTheItemFolder)
{
    const std::string marker = EscapeMarker();
    const std::string padding = MakeNoise(4096, 7); // archives under 1024 bytes are error pages
    const std::string examPath = "/websvr/contents/common/exam/d6-000/d4-00/d2-10/ek-1001/1001-exam.zip";
    const std::string passagePath = "/websvr/contents/common/examtext/d4-00/d2-05/etk-501/501-text.zip";
    const struct {
        const char* name;
        std::string serverPath;
        std::vector<CRawEntry> entries;
        const char* message;
    } cases[] = {
        {"climbing entry", examPath, {{.name = ClimbToTemporaryFolder() + marker, .data = padding}},
         "[message] 한글 파일 다운로드중 ERROR 발생"},
        {"absolute entry", examPath, {{.name = fs::temp_directory_path().string() + "/" + marker, .data = padding}},
         "[message] 한글 파일 다운로드중 ERROR 발생"},
        {"entry through a link", examPath,
         {{.name = "link", .data = ClimbToTemporaryFolder(), .method = 0, .externalAttributes = 0120777u << 16},
          {.name = "link/" + marker, .data = padding}},
         "[message] 한글 파일 다운로드중 ERROR 발생"},
        {"climbing passage entry", passagePath, {{.name = "text.hwp/../../../" + marker, .data = padding}},
         "[message] 지문 파일 다운로드중 ERROR 발생"},
    };
    const std::string original = ReadFile(Service().ContentFolder() + examPath);
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        fs::remove_all(Roaming() + "/drennick");
        fs::create_directories(WorkRoot());
        Service().PutContent(examPath, original);
        Service().PutContent(example.serverPath, BuildRawZip(example.entries));

        EXPECT_EQ(RunBook(SmallBook()), 0) << Log();
        EXPECT_NE(Log().find(example.message), std::string::npos) << Log();
        EXPECT_FALSE(PathExists(BookFolder() + "/unit1_s-exam.qxe"));
        for (const std::string& path : ListTree(Roaming()))
            EXPECT_EQ(path.find(marker), std::string::npos) << path;
        for (const std::string& name : ListFolder(fs::temp_directory_path()))
            EXPECT_FALSE(name.starts_with(marker)) << name;
        EXPECT_EQ(DamagedFinalFiles(), std::vector<std::string>{});
    }
}

} // namespace
