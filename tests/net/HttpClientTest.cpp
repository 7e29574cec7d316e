/*
 * Tests the HTTP client against the shared local service: extracting the answer between markers,
 * the form post, file download, the URL probe and the multipart upload. Each fixture test sets
 * content or fault rules on the service and calls one client function. It then checks both the
 * returned text or code and what the service recorded. NewRequests returns only the requests made
 * since the test began. Fault rules set with SetFaults stay in force until they are set again, so
 * one rule affects every later call in that test.
 */
#include "net/HttpClient.h"

#include "LocalService.h"
#include "net/MultipartBody.h"
#include "platform/settings/Settings.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

namespace {

const std::string kSchoolPath = "/servlet/controller.admin.system.college.CollegeSearchServlet?reqCmd=GetCollegeName";
const std::string kUploadPath = "/servlet/controller.VELMORAcenter.VELMORACenterServlet?reqCmd=UploadWorBookFile";

// Builds bytes that vary from one position to the next, so a dropped or misplaced piece changes
// the content. Byte i is seed + 7*i + i/256, cut to a char. For seed 3, bytes 0 and 1 are 3 and
// 10, and byte 256 is 3 + 1792 + 1 = 1796, which wraps to 4.
std::string Bytes(size_t count, char seed)
{
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(seed + i * 7 + (i >> 8));
    return bytes;
}

// A port on 127.0.0.1 on which nothing listens.
int ClosedPort()
{
    // Binding to port 0 lets the system pick a free loopback port, and getsockname reads which
    // port it picked. Closing the socket then leaves that port with no listener, so a connect to
    // it is refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Requires the CRLF right after the text, so a longer value such as "ko-KR" does not count as the
// line "Accept-Language: ko".
bool HasLine(const std::string& head, const std::string& line)
{
    return head.find(line + "\r\n") != std::string::npos;
}

// Records each progress message with its wParam, in call order, so a test can compare the whole
// sequence. Every call must carry an lParam of 0.
class CRecordingWindow : public IProgressWindow {
public:
    intptr_t SendProgressMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override
    {
        EXPECT_EQ(lParam, 0);
        messages.emplace_back(message, wParam);
        return 0;
    }
    std::vector<std::pair<uint32_t, uintptr_t>> messages;
};

} // namespace

TEST(HttpAnswerTest, ExtractsTheTextBetweenTheMarkers)
{
    struct Case {
        std::string text;
        std::string answer;
    };
    // The rules these cases show: the answer is the text after the OK marker up to the first end
    // marker, or the empty text if no end marker follows. The start marker also opens an answer,
    // but a later OK marker wins over it. A text with no opener comes back whole, even if it holds
    // an end marker.
    const Case cases[] = {
        {"xxSERVER_RET = OK<BR>abc<END_DATA>yy", "abc"},
        {"SERVER_RET = OK<BR>abc", ""},
        {"<START_DATA>42<END_DATA>", "42"},
        {"<START_DATA>1<END_DATA>SERVER_RET = OK<BR>2<END_DATA>", "2"},
        {"SERVER_RET = OK<BR>a<END_DATA>b<END_DATA>", "a"},
        {"plain answer", "plain answer"},
        {"<END_DATA>only", "<END_DATA>only"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtractAnswer(c.text), c.answer) << c.text;
}

class HttpClientTest : public CServiceTest {};

TEST_F(HttpClientTest, FormPostSendsTheFormHeadersAndReturnsTheMarkedAnswer)
{
    // The expected answer is the entry stored under key 7 with a "result" member of "OK" added.
    Service().PutContent("/schools.json", R"({"7": {"school_name": "한빛 고등학교", "school_logo": "logo.png"}})");
    const std::string answer = HttpPostForm(WebHost(), kSchoolPath, "clg_no=7");
    EXPECT_EQ(answer, R"({"school_name": "한빛 고등학교", "school_logo": "logo.png", "result": "OK"})");

    const auto requests = NewRequests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.server, "web");
    EXPECT_TRUE(request.head.starts_with("POST " + kSchoolPath + " HTTP/1.1\r\n")) << request.head;
    // The form post must send the header with an underscore, Accept_Encoding.
    for (const char* line : {"Accept-Language: ko", "Content-Type: application/x-www-form-urlencoded",
                             "Accept_Encoding: gzip, deflate", "User-Agent: Kestrin", "Accept: */*"})
        EXPECT_TRUE(HasLine(request.head, line)) << line << " missing in\n" << request.head;
    // The hyphenated spelling must be absent here, whereas the upload test requires it. The two
    // kinds of request differ in this header.
    EXPECT_FALSE(HasLine(request.head, "Accept-Encoding: gzip, deflate"));
    EXPECT_EQ(request.body, "clg_no=7");
}

TEST_F(HttpClientTest, FormPostConvertsTheAnswerToTheAnsiCodePage)
{
    // The code page is read from the environment and only takes effect after ReloadSettings. The
    // school name then comes back converted from UTF-8 to CP949 bytes.
    CScopedEnvironment codepage("KESTRIN_ANSI_CODEPAGE", "CP949");
    ReloadSettings();
    Service().PutContent("/schools.json", R"({"8": {"school_name": "한빛", "school_logo": ""}})");
    const std::string answer = HttpPostForm(WebHost(), kSchoolPath, "clg_no=8");
    EXPECT_NE(answer.find("\xC7\xD1\xBA\xFB"), std::string::npos) << "CP949 bytes of the school name";
}

TEST_F(HttpClientTest, FormPostFailuresGiveTheEmptyText)
{
    // A head that never arrives, a refused connect and an unparsable host all give the empty text.
    // The caller cannot tell these failures apart by the answer.
    Service().SetFaults(R"([{"server": "web", "fault": "stall_head"}])");
    EXPECT_EQ(HttpPostForm(WebHost(), kSchoolPath, "clg_no=7"), "");
    EXPECT_EQ(HttpPostForm("127.0.0.1:" + std::to_string(ClosedPort()), kSchoolPath, "clg_no=7"), "");
    EXPECT_EQ(HttpPostForm("bad host", kSchoolPath, "clg_no=7"), "");
}

TEST_F(HttpClientTest, DownloadStoresTheBodyOverTls)
{
    // 25000 bytes takes several reads and is well above the 1024 bytes that the failure test shows
    // as enough for a download to be accepted.
    const std::string bytes = Bytes(25000, 3);
    Service().PutContent("/websvr/contents/common/a.zip", bytes);
    const std::string local = Roaming() + "/a.zip";
    EXPECT_EQ(HttpDownloadToFile(ContentHost(), "/websvr/contents/common/a.zip", "", local), kTransferOk);
    EXPECT_EQ(ReadFile(local), bytes);

    const auto requests = NewRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].server, "content");
    // Downloads go out as HTTP/1.0, while the form post and the upload use HTTP/1.1.
    EXPECT_TRUE(requests[0].head.starts_with("GET /websvr/contents/common/a.zip HTTP/1.0\r\n")) << requests[0].head;
    for (const char* line : {"Accept-Language: ko", "Accept_Encoding: gzip, deflate", "User-Agent: Kestrin"})
        EXPECT_TRUE(HasLine(requests[0].head, line)) << line;
}

TEST_F(HttpClientTest, DownloadReportsEachFailureWithItsCode)
{
    // These files bracket the size at which a download is accepted. With no fault, the 1024-byte
    // file replaces the local copy and the 1023-byte one is refused.
    Service().PutContent("/d/1023.bin", Bytes(1023, 1));
    Service().PutContent("/d/1024.bin", Bytes(1024, 2));
    Service().PutContent("/d/big.bin", Bytes(40000, 5));
    const std::string earlier = "an earlier copy";
    struct Case {
        const char* path;
        const char* fault; // on the content server, or nullptr
        uint32_t code;
        // Says whether the local file must still hold the earlier copy afterwards or must equal
        // the served file.
        enum { Untouched, Replaced } file;
    };
    const Case cases[] = {
        {"/d/1024.bin", nullptr, kTransferOk, Case::Replaced},
        {"/d/1023.bin", nullptr, kTransferRefused, Case::Untouched},
        {"/d/big.bin", "short_page", kTransferRefused, Case::Untouched},
        {"/d/missing.bin", nullptr, kTransferRefused, Case::Untouched},
        {"/d/big.bin", "not_found", kTransferRefused, Case::Untouched},
        {"/d/big.bin", "no_length", kTransferHeadFailed, Case::Untouched},
        {"/d/big.bin", "stall_head", kTransferHeadFailed, Case::Untouched},
        // A body that breaks off never takes the place of the earlier copy.
        {"/d/big.bin", "cut_body", kTransferReadFailed, Case::Untouched},
        {"/d/big.bin", "stall_body", kTransferReadFailed, Case::Untouched},
        {"/d/big.bin", "redirect_loop", kTransferHeadFailed, Case::Untouched},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + (c.fault ? c.fault : ""));
        // Rules persist on the service, so each case sets its own rules. "[]" clears whatever the
        // previous case left.
        Service().SetFaults(c.fault ? std::string(R"([{"server": "content", "fault": ")") + c.fault + "\"}]" : "[]");
        const std::string folder = Roaming() + "/downloads";
        const std::string local = folder + "/local.bin";
        // Writing an earlier copy first lets each case check that a failed download leaves the
        // existing file as it was.
        WriteFile(local, earlier);
        EXPECT_EQ(HttpDownloadToFile(ContentHost(), c.path, "", local), c.code);
        const std::string stored = ReadFile(local);
        switch (c.file) {
        case Case::Untouched:
            EXPECT_EQ(stored, earlier);
            break;
        case Case::Replaced:
            EXPECT_EQ(stored, ReadFile(Service().ContentFolder() + c.path));
            break;
        }
        // Only the target file may remain in the folder, so the download removes its temporary
        // file on success and on every failure code.
        EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"local.bin"}) << "no temporary file is left";
    }
}

TEST_F(HttpClientTest, DownloadConnectionAndTlsFailures)
{
    Service().PutContent("/d/ok.bin", Bytes(2000, 9));
    const std::string local = Roaming() + "/x.bin";
    // A refused connection gives the connect code. An unparsable host or a path containing a space
    // fails earlier, with the request code. None of these creates the file.
    EXPECT_EQ(HttpDownloadToFile("127.0.0.1:" + std::to_string(ClosedPort()), "/d/ok.bin", "", local),
              kTransferConnectFailed);
    EXPECT_EQ(HttpDownloadToFile("no host", "/d/ok.bin", "", local), kTransferRequestFailed);
    EXPECT_EQ(HttpDownloadToFile(ContentHost(), "/d/ok bin", "", local), kTransferRequestFailed);
    EXPECT_FALSE(PathExists(local));

    // The test CA is unknown to the system's bundle: the certificate is refused.
    CScopedEnvironment systemBundle("KESTRIN_CA_BUNDLE", "");
    // ReloadSettings is needed for the cleared bundle to take effect. The failed certificate check
    // then shows as kTransferSendFailed, not as a connect failure, and still leaves no file.
    ReloadSettings();
    EXPECT_EQ(HttpDownloadToFile(ContentHost(), "/d/ok.bin", "", local), kTransferSendFailed);
    EXPECT_FALSE(PathExists(local));
    // Plain HTTP on the TLS port is no way round it either.
    EXPECT_NE(HttpDownloadToFile(WebHost(), "/d/ok.bin", "", local), kTransferOk);
}

TEST_F(HttpClientTest, DownloadReplacesAReadOnlyFileAndCreateFailureGives1008)
{
    Service().PutContent("/d/ro.bin", Bytes(3000, 4));
    const std::string local = Roaming() + "/ro.bin";
    // A read-only earlier copy is still replaced, so the replacement must not depend on writing
    // into the existing file.
    WriteFile(local, "old");
    ::chmod(local.c_str(), 0444);
    EXPECT_EQ(HttpDownloadToFile(ContentHost(), "/d/ro.bin", "", local), kTransferOk);
    EXPECT_EQ(ReadFile(local), Bytes(3000, 4));

    // A target whose folder does not exist fails with the create code.
    EXPECT_EQ(HttpDownloadToFile(ContentHost(), "/d/ro.bin", "", Roaming() + "/no/such/folder/ro.bin"),
              kTransferCreateFailed);
}

// Only the answer's status decides the result: a stored picture gives the OK code and a missing
// one the refused code. A redirect loop ends as a head failure instead of running on.
TEST_F(HttpClientTest, ProbeChecksForStatus200)
{
    Service().PutContent("/contents/1/qr_code/12345/B012345678.png", "png");
    EXPECT_EQ(HttpCheckUrl(FileHost(), "/contents/1/qr_code/12345/B012345678.png", ""), kTransferOk);
    EXPECT_EQ(HttpCheckUrl(FileHost(), "/contents/1/qr_code/12345/B000000000.png", ""), kTransferRefused);
    EXPECT_EQ(HttpCheckUrl("127.0.0.1:" + std::to_string(ClosedPort()), "/x.png", ""), kTransferConnectFailed);
    Service().SetFaults(R"([{"server": "file", "fault": "stall_head"}])");
    EXPECT_EQ(HttpCheckUrl(FileHost(), "/contents/1/qr_code/12345/B012345678.png", ""), kTransferHeadFailed);
    Service().SetFaults(R"([{"server": "file", "fault": "redirect_loop"}])");
    EXPECT_EQ(HttpCheckUrl(FileHost(), "/contents/1/qr_code/12345/B012345678.png", ""), kTransferHeadFailed)
        << "redirects are capped";

    const auto requests = NewRequests();
    ASSERT_GE(requests.size(), 1u);
    EXPECT_TRUE(requests[0].head.starts_with("GET /contents/1/qr_code/12345/B012345678.png HTTP/1.0\r\n"));
    // The probe sends a different User-Agent from the form post and the download.
    EXPECT_TRUE(HasLine(requests[0].head, "User-Agent: Ombrel"));
    EXPECT_TRUE(HasLine(requests[0].head, "Accept_Encoding: gzip, deflate"));
}

TEST_F(HttpClientTest, UploadSendsTheMultipartBodyByteForByteWithProgress)
{
    const std::string bytes = Bytes(25000, 11);
    const std::string bundle = Roaming() + "/BOOK1.qxu";
    WriteFile(bundle, bytes);
    const std::string fields = "book_code=BOOK1&clg_no=7&pri_no=12&page_count=96&update_version=2";
    CRecordingWindow window;
    const std::string answer = HttpUploadFile(&window, kUploadPath, fields, bundle);
    EXPECT_EQ(answer, R"({"result": "OK"})");

    // The boundary is fixed, so the whole body can be built here and compared byte for byte. The
    // body has one part per field in the order of the field text, then the file part, whose
    // filename is the full local path. The file bytes and the closing boundary line follow.
    const std::string boundary = "---------------------------7d16d3vexdoma";
    std::string expected;
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"book_code", "BOOK1"}, {"clg_no", "7"}, {"pri_no", "12"}, {"page_count", "96"}, {"update_version", "2"}})
        expected += "--" + boundary + "\r\ncontent-disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    expected += "--" + boundary + "\r\ncontent-disposition: form-data; name=\"file1\"; filename=\"" + bundle +
                "\"\r\nContent-Type: multipart/formed-data\r\n\r\n";
    expected += bytes + "\r\n--" + boundary + "--\r\n";

    const auto requests = NewRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].body == expected) << "the body differs from the expected layout";
    const std::string& head = requests[0].head;
    EXPECT_TRUE(head.starts_with("POST " + kUploadPath + " HTTP/1.1\r\n")) << head;
    // Content-Length must equal the size of the whole expected body, file bytes included.
    for (const std::string& line : std::vector<std::string>{"Accept-Language: ko", "Content-Type: multipart/form-data; boundary=" + boundary,
                                   std::string("Accept-Encoding: gzip, deflate"), std::string("User-Agent: Ombrel"),
                                   "Content-Length: " + std::to_string(expected.size())})
        EXPECT_TRUE(HasLine(head, line)) << line << " missing in\n" << head;
    // The service stored the file under the book_code value, which shows it parsed the body as
    // multipart.
    EXPECT_EQ(ReadFile(Service().StateFolder() + "/uploads/BOOK1.bundle"), bytes);

    // The first message carries the file size, 25000. Each later message carries one sent piece of
    // at most 10240 bytes, so 10240 + 10240 + 4520 = 25000.
    const std::vector<std::pair<uint32_t, uintptr_t>> progress = {
        {2036, 25000}, {2037, 10240}, {2037, 10240}, {2037, 4520}};
    EXPECT_EQ(window.messages, progress);
}

TEST_F(HttpClientTest, UploadOfAnEmptyFileSendsOnlyTheSizeMessage)
{
    const std::string empty = Roaming() + "/empty.qxu";
    WriteFile(empty, "");
    CRecordingWindow window;
    EXPECT_EQ(HttpUploadFile(&window, kUploadPath, "book_code=E", empty), R"({"result": "OK"})");
    // An empty file still sends the size message, with 0, but no piece messages.
    const std::vector<std::pair<uint32_t, uintptr_t>> progress = {{2036, 0}};
    EXPECT_EQ(window.messages, progress);
    const auto requests = NewRequests();
    ASSERT_EQ(requests.size(), 1u);
    // With no file bytes, the body is the field parts and the file part header, then only the CRLF
    // before the closing line.
    EXPECT_EQ(requests[0].body, *BuildFieldParts("book_code=E") + BuildFilePartHeader(empty) + "\r\n" +
                                    BuildClosingLine());
}

TEST_F(HttpClientTest, UploadFailuresGiveTheEmptyTextAndAnswersComeBackRaw)
{
    const std::string bundle = Roaming() + "/b.qxu";
    WriteFile(bundle, Bytes(100, 1));
    // A field without '=', an empty field text, a missing file and a folder all fail before
    // anything is sent.
    EXPECT_EQ(HttpUploadFile(nullptr, kUploadPath, "book_code=B&clg_no", bundle), "");
    EXPECT_EQ(HttpUploadFile(nullptr, kUploadPath, "", bundle), "");
    EXPECT_EQ(HttpUploadFile(nullptr, kUploadPath, "book_code=B", Roaming() + "/missing.qxu"), "");
    EXPECT_EQ(HttpUploadFile(nullptr, kUploadPath, "book_code=B", Roaming()), "") << "a folder is no file";
    EXPECT_TRUE(NewRequests().empty()) << "nothing is sent for a request that cannot be formed";

    // The service's answers come back as they are: an empty answer gives the empty text, a result
    // of NO is returned unchanged, and a stalled head gives the empty text.
    Service().SetFaults(R"([{"server": "web", "fault": "upload_empty"}])");
    EXPECT_EQ(HttpUploadFile(nullptr, kUploadPath, "book_code=B", bundle), "");
    Service().SetFaults(R"([{"server": "web", "fault": "upload_no"}])");
    EXPECT_EQ(HttpUploadFile(nullptr, kUploadPath, "book_code=B", bundle), R"({"result": "NO"})");
    Service().SetFaults(R"([{"server": "web", "fault": "stall_head"}])");
    EXPECT_EQ(HttpUploadFile(nullptr, kUploadPath, "book_code=B", bundle), "");
}
