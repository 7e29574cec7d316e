/*
 * Tests how content is fetched from the local test service into the roaming cache. Exam items and
 * passages are password-protected zip archives, downloaded one per job and unpacked into the
 * item's folder. A later run skips both the fetch and the unpack when the archive and its proof
 * file are already there. Format documents are fetched as single files into a cache keyed only by
 * their number. The fixture publishes archives to the service, builds jobs whose archive path lies
 * in the item's cache folder, reads back the request targets the service saw, and counts progress
 * steps through the callback passed to each download.
 */
#include "net/ContentDownloads.h"

#include "ContentFixtures.h"
#include "LocalService.h"
#include "storage/Folders.h"
#include "storage/PathNames.h"
#include "storage/RunValues.h"

namespace {

// PublishExamItem zips with this password by default. The wrong-password test passes a different
// one.
const std::string kExamPassword = "sevtiqn_**35";
const std::string kPassagePassword = "mirolda_**35";

class ContentDownloadsTest : public CServiceTest {
protected:
    ContentDownloadsTest()
    {
        // These launch values shape the cache folders, e.g. ".../sorvane/7/12/exam/..." from clgNo
        // 7 and priNo 12. The set name contains a space so the tests can check how it is encoded.
        m_launch.clgNo = 7;
        m_launch.priNo = 12;
        m_launch.bookCode = "BOOK1";
        m_launch.formatSetName = "set A";
    }

    CLaunchValues m_launch;

    // An exam item on the content server: its document, and a picture in a sub-folder.
    void PublishExamItem(uint32_t key, const std::string& itemType, const std::string& password = kExamPassword)
    {
        // The picture in "img/" checks that stored sub-folder paths survive unpacking. The seeds
        // key and key+1 give the two files distinct, comparable contents.
        const std::string archive = MakeZipArchive(
            {{itemType + "-exam.hwp", NoiseBytes(1500, key)}, {"img/figure.png", NoiseBytes(300, key + 1)}}, password);
        // MakeZipArchive returns empty text when zip could not run or failed.
        ASSERT_FALSE(archive.empty());
        Service().PutContent(GetExamArchiveServerPath(key), archive);
    }

    std::unique_ptr<CExamFileDownInfo> ExamJob(uint32_t key, const std::string& itemType)
    {
        auto job = std::make_unique<CExamFileDownInfo>();
        // The archive is saved inside the item's own cache folder, named after its key.
        job->archivePath = GetExamItemFolder(m_launch, key) + "/" + std::to_string(key) + ".zip";
        job->examKey = key;
        job->itemType = itemType;
        return job;
    }

    std::vector<std::string> RequestedPaths() const
    {
        std::vector<std::string> paths;
        for (const auto& request : NewRequests())
            paths.push_back(request.head.substr(4, request.head.find(' ', 4) - 4));
        return paths;
    }

    int steps = 0;
    // Each call to advance counts one progress step, so tests can check which jobs completed.
    AdvanceProgressStep advance = [this] { ++steps; };
};

} // namespace

TEST(ContentPathsTest, ServerPathsFollowTheKeys)
{
    struct Case {
        std::string path;
        std::string expected;
    };
    // Worked keys: 12345678 gives d6-012 (key/1000000 padded to three digits), d4-34
    // ((key/10000)%100) and d2-56 ((key/100)%100). For 4294967295, d6 grows to 4294. A passage key
    // uses d4 = key/10000 with no modulo, so 1234567 gives d4-123 and d2-45. Set and kind names
    // are percent-encoded, including '/'.
    const Case cases[] = {
        {GetExamArchiveServerPath(12345678), "/websvr/contents/common/exam/d6-012/d4-34/d2-56/ek-12345678/12345678-exam.zip"},
        {GetExamArchiveServerPath(5), "/websvr/contents/common/exam/d6-000/d4-00/d2-00/ek-5/5-exam.zip"},
        {GetExamArchiveServerPath(4294967295u),
         "/websvr/contents/common/exam/d6-4294/d4-96/d2-72/ek-4294967295/4294967295-exam.zip"},
        {GetPassageArchiveServerPath(123456), "/websvr/contents/common/examtext/d4-12/d2-34/etk-123456/123456-text.zip"},
        {GetPassageArchiveServerPath(1234567), "/websvr/contents/common/examtext/d4-123/d2-45/etk-1234567/1234567-text.zip"},
        {GetFormatFileServerPath("basic", "s-exam", 12), "/websvr/contents/common/velmoraformatfile/basic/s-exam/12.hwp"},
        {GetFormatFileServerPath("../x y", "a/b", 3), "/websvr/contents/common/velmoraformatfile/..%2Fx%20y/a%2Fb/3.hwp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.path, c.expected);
}

TEST_F(ContentDownloadsTest, FetchesAndUnpacksEachJobOnceThenUsesTheCache)
{
    PublishExamItem(12345678, "obj");
    PublishExamItem(5, "sub");
    CExamJobList jobs;
    jobs.push_back(ExamJob(12345678, "obj"));
    jobs.push_back(ExamJob(5, "sub"));

    // One step per job that was fetched and unpacked.
    EXPECT_TRUE(DownloadExamArchives(jobs, advance));
    EXPECT_EQ(steps, 2);
    const std::vector<std::string> expected = {
        "/websvr/contents/common/exam/d6-012/d4-34/d2-56/ek-12345678/12345678-exam.zip",
        "/websvr/contents/common/exam/d6-000/d4-00/d2-00/ek-5/5-exam.zip"};
    EXPECT_EQ(RequestedPaths(), expected);
    const std::string folder = GetExamItemFolder(m_launch, 12345678);
    EXPECT_EQ(folder, Roaming() + "/drennick/sorvane/7/12/exam/d6-012/d4-34/d2-56/ek-12345678");
    EXPECT_EQ(ReadFile(folder + "/obj-exam.hwp"), NoiseBytes(1500, 12345678));
    EXPECT_EQ(ReadFile(folder + "/img/figure.png"), NoiseBytes(300, 12345679)) << "stored paths are kept";
    EXPECT_TRUE(PathExists(GetExamItemFolder(m_launch, 5) + "/sub-exam.hwp"));

    // Archive and proof present: neither fetched nor unpacked, and the progress still moves.
    const std::string picture = folder + "/img/figure.png";
    // Removing the picture leaves the proof file in place, so the picture's absence afterwards
    // shows that no unpack happened.
    std::remove(picture.c_str());
    steps = 0;
    EXPECT_TRUE(DownloadExamArchives(jobs, advance));
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(RequestedPaths().size(), 2u) << "no new request";
    EXPECT_FALSE(PathExists(picture)) << "not unpacked again";

    // Archive present, proof missing: unpacked again from the archive, still no request.
    std::remove((folder + "/obj-exam.hwp").c_str());
    // Steps total 4 because the counter was reset to 0 before the previous call, which added 2.
    EXPECT_TRUE(DownloadExamArchives(jobs, advance));
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(RequestedPaths().size(), 2u);
    EXPECT_TRUE(PathExists(folder + "/obj-exam.hwp"));
    EXPECT_TRUE(PathExists(picture));
}

TEST_F(ContentDownloadsTest, AFailedDownloadSkipsTheJobWithoutProgress)
{
    PublishExamItem(200, "obj");
    CExamJobList jobs;
    jobs.push_back(ExamJob(100, "obj")); // not on the server: a short error page
    jobs.push_back(ExamJob(200, "obj"));
    EXPECT_TRUE(DownloadExamArchives(jobs, advance));
    // Only job 200 advances. The failed job leaves no archive behind, and the run still returns
    // true.
    EXPECT_EQ(steps, 1);
    EXPECT_FALSE(PathExists(jobs[0]->archivePath));
    EXPECT_TRUE(PathExists(GetExamItemFolder(m_launch, 200) + "/obj-exam.hwp"));
}

TEST_F(ContentDownloadsTest, AWrongPasswordDeletesTheArchiveAndStops)
{
    PublishExamItem(300, "obj", "another password");
    PublishExamItem(400, "obj");
    CExamJobList jobs;
    jobs.push_back(ExamJob(300, "obj"));
    jobs.push_back(ExamJob(400, "obj"));
    // A password failure makes the whole call return false, with no progress step.
    EXPECT_FALSE(DownloadExamArchives(jobs, advance));
    EXPECT_EQ(steps, 0);
    EXPECT_FALSE(PathExists(jobs[0]->archivePath));
    EXPECT_FALSE(PathExists(GetExamItemFolder(m_launch, 300) + "/obj-exam.hwp"));
    // Only job 300 was requested: the run stopped before job 400 was fetched.
    EXPECT_EQ(RequestedPaths().size(), 1u) << "the remaining jobs are left alone";
    EXPECT_FALSE(PathExists(jobs[1]->archivePath));

    // The service's own wrong-password archive behaves the same.
    Service().SetFaults(R"([{"server": "content", "fault": "wrong_password"}])");
    CExamJobList second;
    second.push_back(ExamJob(400, "obj"));
    EXPECT_FALSE(DownloadExamArchives(second, advance));
    EXPECT_FALSE(PathExists(second[0]->archivePath));
}

TEST_F(ContentDownloadsTest, ABrokenOffArchiveLeavesNothingAndIsFetchedWholeNextTime)
{
    PublishExamItem(500, "obj");
    CExamJobList jobs;
    jobs.push_back(ExamJob(500, "obj"));
    Service().SetFaults(R"([{"server": "content", "fault": "cut_body"}])");
    // A cut-off body still returns true but counts no step.
    EXPECT_TRUE(DownloadExamArchives(jobs, advance));
    EXPECT_EQ(steps, 0);
    // The folder holding the archive path must be empty: no partial or temporary file is left.
    EXPECT_TRUE(ListFolder(GetFolderPart(jobs[0]->archivePath)).empty()) << "no partial or temporary file";

    Service().SetFaults("[]");
    // With the fault cleared, the archive is fetched whole, making this the second request.
    EXPECT_TRUE(DownloadExamArchives(jobs, advance));
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(RequestedPaths().size(), 2u);
    EXPECT_TRUE(PathExists(GetExamItemFolder(m_launch, 500) + "/obj-exam.hwp"));
}

TEST_F(ContentDownloadsTest, AnItemTypeThatIsNoFileNameIsRefused)
{
    CExamJobList jobs;
    // Item types containing "/" or ".." are refused before any request is made, and the call still
    // returns true.
    jobs.push_back(ExamJob(600, "../../escape"));
    jobs.push_back(ExamJob(601, "a/b"));
    EXPECT_TRUE(DownloadExamArchives(jobs, advance));
    EXPECT_EQ(steps, 0);
    EXPECT_TRUE(NewRequests().empty());
}

TEST_F(ContentDownloadsTest, PassagesUseTheirOwnPathPasswordAndProof)
{
    const std::string archive = MakeZipArchive({{"text.hwp", NoiseBytes(2000, 9)}}, kPassagePassword);
    Service().PutContent(GetPassageArchiveServerPath(123456), archive);
    CTextJobList jobs;
    auto job = std::make_unique<CTextFileDownInfo>();
    job->passageKey = 123456;
    job->archivePath = GetPassageFolder(m_launch, 123456) + "/123456.zip";
    jobs.push_back(std::move(job));

    // Passages use their own server path and password, and "text.hwp" as the proof file.
    EXPECT_TRUE(DownloadPassageArchives(jobs, advance));
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(RequestedPaths(),
              std::vector<std::string>{"/websvr/contents/common/examtext/d4-12/d2-34/etk-123456/123456-text.zip"});
    EXPECT_EQ(ReadFile(GetPassageFolder(m_launch, 123456) + "/text.hwp"), NoiseBytes(2000, 9));
    // The second call finds the archive and its proof in place: a step is counted, but no new
    // request is made.
    EXPECT_TRUE(DownloadPassageArchives(jobs, advance));
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(RequestedPaths().size(), 1u);
}

TEST_F(ContentDownloadsTest, FormatDocumentsAreFetchedOnceIntoTheFormatCache)
{
    Service().PutContent("/websvr/contents/common/velmoraformatfile/set A/s-exam/12.hwp", NoiseBytes(3000, 12));
    // The local path depends only on the number: "format_file/12.hwp", with neither the set name
    // nor the kind in it.
    const std::string path = GetFormatFile(m_launch.formatSetName, "s-exam", 12);
    EXPECT_EQ(path, Roaming() + "/drennick/sorvane/velmora/format_file/12.hwp");
    EXPECT_EQ(ReadFile(path), NoiseBytes(3000, 12));
    // The space in "set A" goes out as "%20".
    EXPECT_EQ(RequestedPaths(), std::vector<std::string>{"/websvr/contents/common/velmoraformatfile/set%20A/s-exam/12.hwp"});

    // Because the cache is keyed by number alone, asking for a different kind with number 12
    // returns the cached file without a request.
    EXPECT_EQ(GetFormatFile(m_launch.formatSetName, "cover", 12), path) << "a cached number is used whatever the kind";
    EXPECT_EQ(RequestedPaths().size(), 1u);

    // A number the server does not have returns empty text and leaves no local file.
    EXPECT_EQ(GetFormatFile(m_launch.formatSetName, "s-exam", 13), "");
    EXPECT_FALSE(PathExists(GetFormatFileLocalPath(13)));
}

TEST_F(ContentDownloadsTest, ABrokenOffFormatDocumentStaysOutOfTheFormatCache)
{
    const std::string serverPath = "/websvr/contents/common/velmoraformatfile/set A/s-exam/14.hwp";
    Service().PutContent(serverPath, NoiseBytes(40000, 14));
    Service().SetFaults(R"([{"server": "content", "fault": "cut_body"}])");
    // A cut-off body returns empty text rather than a path to the partial file.
    EXPECT_EQ(GetFormatFile(m_launch.formatSetName, "s-exam", 14), "");
    EXPECT_TRUE(ListFolder(GetFolderPart(GetFormatFileLocalPath(14))).empty()) << "no partial or temporary file";

    // The next call asks the server again and gets the whole document.
    Service().SetFaults("[]");
    const std::string path = GetFormatFile(m_launch.formatSetName, "s-exam", 14);
    EXPECT_EQ(path, GetFormatFileLocalPath(14));
    EXPECT_EQ(ReadFile(path), NoiseBytes(40000, 14));
    // Two requests in all: the broken fetch and the whole one.
    EXPECT_EQ(RequestedPaths().size(), 2u);
}
