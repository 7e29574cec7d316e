/*
 * Tests the bundle upload against a local test service. Each test writes a 300 KiB bundle into a
 * temporary folder, sets faults on the service, and then runs one of three paths: the upload
 * worker, the dialog-driven StartUpload, or the bare UploadBookBundle call. Results are checked
 * through the return value, through whether the bundle file is still there, and through what the
 * service recorded: either its stored copy of the body or its request log filtered down to upload
 * requests. The fixture keeps a headless environment variable set for its whole lifetime.
 */
#include "publish/Upload.h"

#include "LocalService.h"
#include "net/HttpClient.h"
#include "net/ServiceRequests.h"
#include "publish/WaitDlg.h"
#include "platform/settings/Settings.h"
#include "storage/ActionLog.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace {

// A bundle of incompressible bytes, large enough to take many blocks.
std::string MakeBundleBytes(size_t size)
{
    // The fixed seed makes every run produce the same bytes. Each 32-bit output is truncated to
    // its low byte.
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

// Notes, with every block the upload reports, how much of the body the service had read by
// then (its slow reading keeps count in a file of its state folder).
class CServiceReadingWindow : public IProgressWindow {
public:
    explicit CServiceReadingWindow(std::string countPath) : m_countPath(std::move(countPath)) {}

    // Only block-sent messages count. wParam carries the block's byte count, and the running sum
    // is compared with the service's count file at the moment the block is reported.
    intptr_t SendProgressMessage(uint32_t message, uintptr_t wParam, intptr_t) override
    {
        if (message == kUploadBlockSentMessage) {
            reported += wParam;
            // Before the service has read anything the file does not exist, so it counts as 0. For
            // example, 96 KiB reported against a count of 64 KiB sets ahead to 32768 unless it was
            // already larger.
            const std::string count = PathExists(m_countPath) ? ReadFile(m_countPath) : "0";
            ahead = std::max<int64_t>(ahead, static_cast<int64_t>(reported) - std::atoll(count.c_str()));
        }
        return 0;
    }

    uint64_t reported = 0;
    // Starts at 0 and only grows through max, so it never goes negative even when the service
    // reads ahead of the reports.
    int64_t ahead = 0; // the most the reported blocks were ever ahead of the service's reading

private:
    std::string m_countPath;
};

class UploadTest : public CServiceTest {
protected:
    // The scoped variable is set before the bundle is made and is restored when the fixture is
    // destroyed.
    UploadTest() : m_headless("KESTRIN_HEADLESS", "1")
    {
        m_bundle = m_folder / "K24A_3.zip";
        // 300 * 1024 = 307200 bytes, which is the size the progress log is expected to report.
        m_bytes = MakeBundleBytes(300 * 1024);
        WriteFile(m_bundle, m_bytes);
    }

    // These fields should show up as multipart form fields in the upload body, and the first test
    // checks for them there.
    std::unique_ptr<CUploadJob> MakeJob() const
    {
        auto job = std::make_unique<CUploadJob>();
        job->bundlePath = m_bundle;
        job->clgNo = 7;
        job->priNo = 12;
        job->bookCode = "K24A";
        job->pageCount = 53;
        job->updateVersion = -3;
        return job;
    }

    // The upload requests the web server received since the test began.
    std::vector<CLocalService::CRecordedRequest> Uploads() const
    {
        std::vector<CLocalService::CRecordedRequest> uploads;
        // Keeps only web-server requests whose head names the upload command, so any other traffic
        // to the service is ignored.
        for (auto& request : NewRequests())
            if (request.server == "web" && request.head.find("reqCmd=UploadWorBookFile") != std::string::npos)
                uploads.push_back(request);
        return uploads;
    }

    // This is the service's stored copy of the received body, compared byte for byte with m_bytes.
    std::string Received() { return ReadFile(Service().StateFolder() + "/uploads/K24A.bundle"); }

    CScopedEnvironment m_headless;
    CTempFolder m_folder;
    std::string m_bundle;
    std::string m_bytes;
};

} // namespace

TEST_F(UploadTest, OnlyAJsonObjectWithResultOkSucceedsAndRemovesTheBundle)
{
    struct Case {
        const char* faults;
        int result;
    };
    // Only two cases succeed: no fault, and an answer that is a JSON object whose result is "OK",
    // even when it carries extra fields. An empty answer, a refusal, a bare OK, HTML, and a JSON
    // array all fail.
    const Case cases[] = {
        {"[]", kUploadSucceeded},
        {R"([{"server": "web", "fault": "upload_empty"}])", kUploadFailed},
        {R"([{"server": "web", "fault": "upload_no"}])", kUploadFailed},
        {R"([{"server": "web", "fault": "upload_answer", "answer": "OK"}])", kUploadFailed},
        {R"([{"server": "web", "fault": "upload_answer", "answer": "<html>busy</html>"}])", kUploadFailed},
        {R"([{"server": "web", "fault": "upload_answer", "answer": "[\"OK\"]"}])", kUploadFailed},
        {R"([{"server": "web", "fault": "upload_answer", "answer": "{\"result\": \"OK\", \"n\": 1}"}])",
         kUploadSucceeded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        // A successful upload deletes the bundle, so it is rewritten before every case.
        WriteFile(m_bundle, m_bytes);
        // Clears the previous case's copy so that Received only reflects this case.
        std::filesystem::remove(Service().StateFolder() + "/uploads/K24A.bundle");
        Service().SetFaults(c.faults);
        EXPECT_EQ(UploadWorker(MakeJob()), c.result);
        EXPECT_EQ(PathExists(m_bundle), c.result == kUploadFailed) << "the bundle stays for another attempt";
        // The whole body arrives even in failing cases; the outcome is decided by the answer
        // alone.
        EXPECT_TRUE(Received() == m_bytes) << "the service got the whole bundle";
    }
    // Every upload carried the book's fields.
    const auto uploads = Uploads();
    // One request per case means a failed answer is not retried.
    ASSERT_EQ(uploads.size(), std::size(cases));
    // Each field is in multipart form: the name, a blank line, then the value, each ending in
    // CRLF.
    for (const char* field : {"name=\"book_code\"\r\n\r\nK24A\r\n", "name=\"clg_no\"\r\n\r\n7\r\n",
                              "name=\"pri_no\"\r\n\r\n12\r\n", "name=\"page_count\"\r\n\r\n53\r\n",
                              "name=\"update_version\"\r\n\r\n-3\r\n"})
        EXPECT_NE(uploads.front().body.find(field), std::string::npos) << field;
}

TEST_F(UploadTest, UnreachableServiceOrMissingBundleFails)
{
    // With no bundle on disk the worker fails before sending anything, as the empty request list
    // shows.
    std::filesystem::remove(m_bundle);
    EXPECT_EQ(UploadWorker(MakeJob()), kUploadFailed);
    EXPECT_TRUE(Uploads().empty());
    WriteFile(m_bundle, m_bytes);
    // Port 1 on the loopback address is expected to refuse the connection. ReloadSettings makes
    // the settings pick up the changed host.
    CScopedEnvironment nowhere("KESTRIN_WEB_HOST", "127.0.0.1:1");
    ReloadSettings();
    EXPECT_EQ(UploadWorker(MakeJob()), kUploadFailed);
    // A connection failure keeps the bundle for a later attempt.
    EXPECT_TRUE(PathExists(m_bundle));
}

TEST_F(UploadTest, DialogShowsTheProgressInOrderAndEndsWithTheResult)
{
    std::filesystem::create_directories(Roaming() + "/drennick/sorvane");
    EnableActionLog();
    for (const char* faults : {"[]", R"([{"server": "web", "fault": "upload_no"}])"}) {
        SCOPED_TRACE(faults);
        WriteFile(m_bundle, m_bytes);
        Service().SetFaults(faults);
        // Remembers the log's length so that only the lines written in this round get parsed.
        const size_t logBefore = ReadFile(GetActionLogPath()).size();
        const bool succeeded = StartUpload(m_bundle, 53, CUploadIdentity{7, 12, "K24A", 3});
        EXPECT_EQ(succeeded, std::string(faults) == "[]");
        EXPECT_EQ(PathExists(m_bundle), !succeeded);

        // 2035, 2036, the blocks up to 100 percent in rising steps, then 2038.
        std::vector<std::string> lines;
        const std::string log = ReadFile(GetActionLogPath()).substr(logBefore);
        // Each record ends in CRLF and its text follows " -- ". The substring stops one character
        // short of the CRLF.
        for (size_t start = 0, end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2) {
            const size_t text = log.find(" -- ", start);
            lines.push_back(log.substr(text + 4, end - text - 5));
        }
        // Five lines is the minimum: start, size, at least one percentage, and the two closing
        // lines.
        ASSERT_GE(lines.size(), 5u) << log;
        EXPECT_EQ(lines[0], "파일 전송 시작: 파일 1개");
        EXPECT_EQ(lines[1], "파일 전송: 1번째 파일 " + std::to_string(m_bytes.size()) + "바이트");
        int last = 0;
        // The last two lines are excluded. Every line in between must be a percentage strictly
        // above the previous one.
        for (size_t i = 2; i + 2 < lines.size(); ++i) {
            int percent = -1;
            ASSERT_EQ(std::sscanf(lines[i].c_str(), "파일 전송: %d%%", &percent), 1) << lines[i];
            EXPECT_GT(percent, last);
            last = percent;
        }
        EXPECT_EQ(last, 100);
        // Both closing lines carry 1000 after a success and 1001 after a failure.
        EXPECT_EQ(lines[lines.size() - 2], "파일 전송 끝: " + std::to_string(succeeded ? 1000 : 1001));
        EXPECT_EQ(lines.back(), "업로드 결과: " + std::to_string(succeeded ? 1000 : 1001));
    }
}

TEST_F(UploadTest, ProgressFollowsWhatTheServiceHasReadNotWhatTheConnectionHolds)
{
    // The service reads the bundle over a few seconds; the sending side's buffers could take
    // most of it at once, so a block counts only once the service has it. What it has
    // received but not read yet stays within its small receive buffer.
    constexpr int64_t kServiceBuffers = 48 * 1024;
    // The service spreads its reading of the body over four seconds and records how much it has
    // read in upload_read.
    Service().SetFaults(R"([{"server": "web", "path": "UploadWorBookFile", "fault": "upload_slow", "seconds": 4}])");
    std::filesystem::remove(Service().StateFolder() + "/upload_read");
    CServiceReadingWindow window(Service().StateFolder() + "/upload_read");
    EXPECT_EQ(UploadBookBundle(&window, "K24A", 7, 12, 53, -3, m_bundle), R"({"result": "OK"})");
    // The reported blocks must add up to exactly the bundle's size.
    EXPECT_EQ(window.reported, m_bytes.size());
    // 48 * 1024 = 49152 bytes is the most the reports may lead the service's reading.
    EXPECT_LE(window.ahead, kServiceBuffers) << "progress ran ahead of the service by " << window.ahead << " bytes";
}
