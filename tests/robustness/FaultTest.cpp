// Faults of the world around kestrin during whole runs: a content server that breaks off or
// sends an archive it cannot open, a process killed while it stores a chapter, a full or
// read-only book folder. Nothing already stored may be lost or damaged, nothing half-written
// may stand under a final name, and a later run must make the book whole.

#include "RunFixture.h"
#include "ScopedMount.h"

#include <signal.h>
#include <sys/inotify.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kItem1001ServerPath = "/websvr/contents/common/exam/d6-000/d4-00/d2-10/ek-1001/1001-exam.zip";
constexpr const char* kItem1001Question = "윗글의 '진달래꽃'에 대한 설명으로";
const char* const kSmallBookChapters[] = {"cover", "index", "unit1", "unit1_concept", "unit1_s-exam",
                                          "unit1_s-test", "unit1_s-exam_answer", "answer"};

class FaultTest : public CRobustRunTest {
protected:
    // Deletes packed files so that the next start builds them again and assembles the book
    // anew, as the regenerate command does.
    void Regenerate(std::initializer_list<const char*> chapters)
    {
        for (const char* chapter : chapters)
            fs::remove(BookFolder() + "/" + chapter + ".qxe");
        fs::remove(BookFolder() + "/" + std::string(kBookCode) + ".qxb");
    }

    void ExpectWholeBook()
    {
        for (const char* chapter : kSmallBookChapters)
            EXPECT_TRUE(PathExists(BookFolder() + "/" + chapter + ".qxe")) << chapter;
        EXPECT_TRUE(PathExists(BookFolder() + "/" + std::string(kBookCode) + ".qxb"));
        EXPECT_EQ(DamagedFinalFiles(), std::vector<std::string>{});
    }

    std::map<std::string, std::string> PackedFiles() const
    {
        std::map<std::string, std::string> files;
        for (const std::string& name : ListFolder(BookFolder()))
            if (name.ends_with(".qxe") || name.ends_with(".qxb"))
                files[name] = ReadFile(BookFolder() + "/" + name);
        return files;
    }
};

// The process id of the program's only child.
pid_t ChildOf(pid_t parent)
{
    const std::string path = "/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children";
    pid_t child = 0;
    WaitUntil([&] { return (std::ifstream(path) >> child) && child > 0; }, 30s);
    return child;
}

// Waits until a temporary file of a final name that starts with the prefix is made in the
// watched folder; its name, or empty.
std::string WaitForTemporaryFile(int notify, const std::string& prefix, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    alignas(inotify_event) char buffer[8192];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{notify, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0)
            continue;
        const ssize_t length = read(notify, buffer, sizeof buffer);
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            const std::string name = event->len ? event->name : "";
            if (name.starts_with(prefix) && name.ends_with(".part"))
                return name;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return {};
}

TEST_F(FaultTest, ContentServerCutOffMidDownloadNeverPassesForAWholeArchiveAndALaterRunRecovers)
{
    Service().SetFaults(R"([{"server": "content", "path": "/1001-exam.zip", "fault": "cut_body"}])");
    ASSERT_EQ(RunBook(SmallBook()), 0) << Log();

    // The download that broke off leaves nothing in the item folder, so the section and its
    // answer sheet (which asks again and is cut off again) are built with an empty place for
    // the item, as for any item that could not be fetched. Everything the book folder holds
    // is whole.
    const std::string log = Log();
    EXPECT_EQ(CountOccurrences(log, "content download failed (1010): " + std::string(kItem1001ServerPath)), 2u)
        << log;
    EXPECT_EQ(log.find("content archive failed to unpack"), std::string::npos) << log;
    EXPECT_EQ(CountOccurrences(log, "[message] 한글 파일 다운로드중 ERROR 발생"), 0u) << log;
    EXPECT_EQ(ListFolder(ItemCacheFolder() + "/exam/d6-000/d4-00/d2-10/ek-1001"), std::vector<std::string>{});
    const std::string section = ChapterText("unit1_s-exam");
    EXPECT_EQ(section.find(kItem1001Question), std::string::npos) << section;
    EXPECT_NE(section.find("윗글의 화자의 태도로"), std::string::npos) << section;
    EXPECT_TRUE(PathExists(BookFolder() + "/unit1_s-exam_answer.qxe"));
    EXPECT_TRUE(PathExists(BookFolder() + "/" + std::string(kBookCode) + ".qxb"));
    EXPECT_EQ(DamagedFinalFiles(), std::vector<std::string>{});

    // Regenerating the section and its answer sheet with the server whole again brings the
    // item back.
    Service().SetFaults("[]");
    Regenerate({"unit1_s-exam", "unit1_s-exam_answer", "answer"});
    ASSERT_EQ(RunBook(SmallBook()), 0) << Log();
    ExpectWholeBook();
    EXPECT_NE(ChapterText("unit1_s-exam").find(kItem1001Question), std::string::npos);
    EXPECT_NE(ChapterText("unit1_s-exam_answer").find("◈강의번호 1001"), std::string::npos);
}

TEST_F(FaultTest, ArchiveWithAnotherPasswordIsDeletedAndTheSectionBuiltOnceItIsRight)
{
    Service().SetFaults(R"([{"server": "content", "path": "/1002-exam.zip", "fault": "wrong_password"}])");
    ASSERT_EQ(RunBook(SmallBook()), 0) << Log();

    // The archive and whatever it held are gone; the section is given up with the message,
    // the rest of the book is built and whole.
    const std::string itemFolder = ItemCacheFolder() + "/exam/d6-000/d4-00/d2-10/ek-1002";
    EXPECT_EQ(ListFolder(itemFolder), std::vector<std::string>{}) << Log();
    EXPECT_NE(Log().find("content archive failed to unpack and is deleted: " + itemFolder + "/1002.zip"),
              std::string::npos);
    EXPECT_EQ(CountOccurrences(Log(), "[message] 한글 파일 다운로드중 ERROR 발생"), 1u) << Log();
    EXPECT_FALSE(PathExists(BookFolder() + "/unit1_s-exam.qxe"));
    for (const char* chapter : {"cover", "index", "unit1", "unit1_concept", "unit1_s-test", "answer"})
        EXPECT_TRUE(PathExists(BookFolder() + "/" + chapter + ".qxe")) << chapter;
    EXPECT_TRUE(PathExists(BookFolder() + "/" + std::string(kBookCode) + ".qxb"));
    EXPECT_EQ(DamagedFinalFiles(), std::vector<std::string>{});

    Service().SetFaults("[]");
    Regenerate({"answer"});
    ASSERT_EQ(RunBook(SmallBook()), 0) << Log();
    ExpectWholeBook();
}

TEST_F(FaultTest, KillWhileAChapterIsStoredKeepsEveryStoredChapterAndNoHalfFile)
{
    ASSERT_EQ(RunBook(SmallBook()), 0) << Log();
    Regenerate({"unit1_s-exam", "unit1_s-exam_answer", "answer"});
    const auto before = PackedFiles();

    // The run is killed the moment the section's store begins: its document or its packed
    // file is being written beside its final name.
    const int notify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(notify, 0);
    ASSERT_GE(inotify_add_watch(notify, BookFolder().c_str(), IN_CREATE), 0);
    const pid_t host = StartBook(SmallBook());
    const pid_t kestrin = ChildOf(host);
    const std::string storing = WaitForTemporaryFile(notify, "unit1_s-exam.", 120s);
    ASSERT_GT(kestrin, 0);
    kill(kestrin, SIGKILL);
    close(notify);
    ASSERT_FALSE(storing.empty()) << "no chapter was stored\n" << Log();
    EXPECT_EQ(WaitWithWatchdog(host, 60s), 128 + SIGKILL);

    // Every chapter stored before is there byte for byte, and no file under a final name is
    // half-written: the store in progress has left at most its temporary file.
    SCOPED_TRACE("killed while writing " + storing);
    for (const auto& [name, bytes] : before) {
        ASSERT_TRUE(PathExists(BookFolder() + "/" + name)) << name;
        EXPECT_EQ(ReadFile(BookFolder() + "/" + name), bytes) << name;
    }
    EXPECT_EQ(DamagedFinalFiles(), std::vector<std::string>{});

    // The next run builds what is missing and the book is whole.
    ASSERT_EQ(RunBook(SmallBook()), 0) << Log();
    ExpectWholeBook();
}

// tmpfs counts whole pages.
uintmax_t PagesOf(const std::string& path)
{
    return (fs::file_size(path) + 4095) / 4096 * 4096;
}

TEST_F(FaultTest, FullBookFolderIsLoggedKeepsNothingHalfWrittenAndALaterRunCompletes)
{
    // The sizes of a whole book on a disk with room decide how small the full disks are.
    ASSERT_EQ(RunBook(SmallBook()), 0) << Log();
    const std::string packedBook = std::string(kBookCode) + ".qxb";
    uintmax_t withoutPackedBook = 0;
    for (const std::string& name : ListFolder(BookFolder()))
        withoutPackedBook += name == packedBook ? 0 : PagesOf(BookFolder() + "/" + name);
    const struct {
        const char* name;
        uintmax_t bytes;
        std::string logLine;
    } cases[] = {
        {"full before the first chapter", PagesOf(SmallBook()) + 64 * 1024,
         BookFolder() + "/cover.hwp 파일 저장 실패"},
        {"full when the book is packed", withoutPackedBook + PagesOf(BookFolder() + "/" + packedBook) / 2,
         BookFolder() + "/" + packedBook + "압축 실패"},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        fs::remove_all(BookFolder());
        fs::create_directories(BookFolder());
        CScopedMount mount(BookFolder(), example.bytes);
        if (!mount.IsMounted())
            GTEST_SKIP() << mount.Error();
        ASSERT_EQ(RunBook(SmallBook()), 0) << Log();

        // The failure is in the log, and nothing half-written stands under a final name or
        // is left beside one.
        EXPECT_NE(Log().find(example.logLine), std::string::npos) << Log();
        EXPECT_EQ(DamagedFinalFiles(), std::vector<std::string>{}) << Log();
        for (const std::string& name : ListFolder(BookFolder()))
            EXPECT_EQ(name.find(".part"), std::string::npos) << name;

        // What the full folder kept, moved to a disk with room, is finished by the next run.
        const std::string kept = m_folder / "kept";
        fs::remove_all(kept);
        fs::copy(BookFolder(), kept, fs::copy_options::recursive);
        mount.Unmount();
        fs::remove_all(BookFolder());
        fs::copy(kept, BookFolder(), fs::copy_options::recursive);
        ASSERT_EQ(RunBook(SmallBook()), 0) << Log();
        ExpectWholeBook();
    }
}

TEST_F(FaultTest, ReadOnlyBookFolderEndsTheRunWithLogLinesAndChangesNothing)
{
    fs::create_directories(BookFolder());
    CScopedMount mount(BookFolder(), 1024 * 1024);
    if (!mount.IsMounted())
        GTEST_SKIP() << mount.Error();
    fs::copy_file(SmallBook(), BookFolder() + "/velmora.dat");
    ASSERT_TRUE(mount.SetAccess(MountAccess::ReadOnly));

    // The description is in place already; the host only starts kestrin.
    ASSERT_EQ(RunBook(""), 0) << Log();
    EXPECT_EQ(ListFolder(BookFolder()), std::vector<std::string>{"velmora.dat"});
    const std::string log = Log();
    EXPECT_NE(log.find(BookFolder() + "/cover.hwp 파일 저장 실패"), std::string::npos) << log;
    EXPECT_NE(log.find(BookFolder() + "/unit1_s-exam.hwp 파일 저장 실패"), std::string::npos) << log;
}

TEST_F(FaultTest, WebServerGoneDuringTheUploadKeepsEverythingAndARetrySendsIt)
{
    const std::string upload = "timeout 240\nwait-layout working\nclick 1011\n";
    Service().SetFaults(R"([{"server": "web", "path": "UploadWorBookFile", "fault": "upload_drop"}])");
    ASSERT_EQ(RunBook(SmallBook(), upload + "timeout 60\nwait upload 1001\nexpect layout working\nclose\n"), 0)
        << Log();

    // The failed upload keeps the book, every packed chapter and the bundle.
    EXPECT_NE(Log().find("업로드 결과: 1001"), std::string::npos) << Log();
    EXPECT_TRUE(PathExists(BookFolder() + "/" + kBookCode + "_1.zip"));
    ExpectWholeBook();
    std::map<std::string, std::string> chapters = PackedFiles();
    chapters.erase(std::string(kBookCode) + ".qxb");

    // With the server back, the next attempt sends every packed chapter, the book folder
    // goes and the program ends by itself.
    Service().SetFaults("[]");
    ASSERT_EQ(RunBook(SmallBook(), upload + "timeout 120\nwait-layout progress\n"), 0) << Log();
    EXPECT_FALSE(PathExists(BookFolder()));
    const std::string received = Service().StateFolder() + "/uploads/" + kBookCode + ".bundle";
    for (const auto& [name, bytes] : chapters)
        EXPECT_TRUE(RunAndRead("unzip -p " + Quote(received) + " " + Quote(name)) == bytes) << name;
    EXPECT_EQ(CountOccurrences(RunAndRead("unzip -Z1 " + Quote(received)), ".qxe\n"), chapters.size());
}

} // namespace
