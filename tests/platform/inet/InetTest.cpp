/*
 * Checks how configured addresses are parsed and how URL segments are escaped, then runs real
 * requests against a local test service. A recording sink notes every head and body block it
 * receives. The fixture builds requests aimed at the service's TLS content port or its plain file
 * port, with the policy read from settings. The tests check that the head arrives once before
 * bounded body blocks, that a sink can stop at the head, how certificates verify under different
 * CA bundles, and that malformed paths fail before any request reaches the service.
 */
#include "platform/inet/Inet.h"

#include "LocalService.h"
#include "platform/settings/Settings.h"

#include <numeric>

TEST(InetAddressTest, ReadsHostAndPort)
{
    struct Case {
        const char* configured;
        bool ok;
        const char* host;
        uint16_t port;
    };
    // Without a port, 443 is used. A bracketed IPv6 host keeps its brackets. A port must be digits
    // only, between 1 and 65535. A slash, an @, a space, a second colon, an unclosed or non-hex
    // bracket, or text after the bracket is refused.
    const Case cases[] = {
        {"content.example", true, "content.example", 443},
        {"127.0.0.1:8443", true, "127.0.0.1", 8443},
        {"[::1]", true, "[::1]", 443},
        {"[::1]:65535", true, "[::1]", 65535},
        {"", false, "", 0},
        {":80", false, "", 0},
        {"host:", false, "", 0},
        {"host:0", false, "", 0},
        {"host:65536", false, "", 0},
        {"host:80x", false, "", 0},
        {"host:80:81", false, "", 0},
        {"a/b", false, "", 0},
        {"user@host", false, "", 0},
        {"host name", false, "", 0},
        {"[::1", false, "", 0},
        {"[zz]", false, "", 0},
        {"[::1]x", false, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configured);
        auto address = ParseInetAddress(c.configured, 443);
        ASSERT_EQ(address.IsOk(), c.ok);
        if (c.ok) {
            EXPECT_EQ(address->host, c.host);
            EXPECT_EQ(address->port, c.port);
        }
    }
}

TEST(InetAddressTest, EscapesOneUrlSegment)
{
    // Letters, digits and - _ . ~ pass through unchanged.
    EXPECT_EQ(EscapeUrlSegment("s-exam_1.x~"), "s-exam_1.x~");
    // Every other byte becomes % and two uppercase hex digits, so / cannot open a new segment and
    // % itself becomes %25.
    EXPECT_EQ(EscapeUrlSegment("a b/../c?d#e%"), "a%20b%2F..%2Fc%3Fd%23e%25");
    // Each byte of a multi-byte sequence is escaped on its own.
    EXPECT_EQ(EscapeUrlSegment("\xEA\xB3\xA0"), "%EA%B3%A0");
}

namespace {

class CRecordingSink : public IInetResponseSink {
public:
    InetVerdict OnHead(const CInetResponseHead& head) override
    {
        heads.push_back(head);
        // Returning Stop ends the request with stage Stopped, and no body blocks follow.
        return stopAtHead ? InetVerdict::Stop : InetVerdict::Continue;
    }
    InetVerdict OnBody(std::span<const char> block) override
    {
        // Block sizes are kept so they can be checked against kInetBlockSize.
        blockSizes.push_back(block.size());
        body.append(block.data(), block.size());
        return InetVerdict::Continue;
    }

    bool stopAtHead = false;
    std::vector<CInetResponseHead> heads;
    std::vector<size_t> blockSizes;
    std::string body;
};

class InetTest : public CServiceTest {
protected:
    // The security level picks the port: TLS uses the content port, Plain the file port.
    CInetRequest Get(const std::string& path, InetSecurity security = InetSecurity::Tls)
    {
        CInetRequest request;
        request.security = security;
        request.address = {"127.0.0.1", static_cast<uint16_t>(security == InetSecurity::Tls ? Service().ContentPort()
                                                                                         : Service().FilePort())};
        request.path = path;
        request.userAgent = "InetTest";
        // The settings policy is the default; certificate tests replace only its caBundle.
        request.policy = GetInetPolicyFromSettings();
        return request;
    }
};

} // namespace

TEST_F(InetTest, DeliversTheHeadOnceThenTheBodyInBoundedBlocks)
{
    std::string bytes(100000, '\0');
    // Counting byte values that repeat every 256 make a dropped, repeated or reordered block show
    // up in the body comparison.
    std::iota(bytes.begin(), bytes.end(), 0);
    Service().PutContent("/blocks.bin", bytes);
    CRecordingSink sink;
    const CInetOutcome outcome = PerformInetRequest(Get("/blocks.bin"), sink);
    EXPECT_EQ(outcome.stage, InetStage::Complete) << outcome.detail;
    ASSERT_EQ(sink.heads.size(), 1u);
    EXPECT_EQ(sink.heads[0].status, 200);
    EXPECT_EQ(sink.heads[0].contentLength, 100000);
    EXPECT_TRUE(sink.body == bytes);
    for (size_t size : sink.blockSizes)
        EXPECT_LE(size, kInetBlockSize);
}

TEST_F(InetTest, ASinkThatStopsAtTheHeadGetsNoBody)
{
    Service().PutContent("/stop.bin", std::string(5000, 'x'));
    CRecordingSink sink;
    sink.stopAtHead = true;
    EXPECT_EQ(PerformInetRequest(Get("/stop.bin"), sink).stage, InetStage::Stopped);
    EXPECT_TRUE(sink.body.empty());

    // An empty body still shows its head.
    Service().PutContent("/empty.bin", "");
    CRecordingSink emptySink;
    // Over a plain connection, an empty body still yields one head with contentLength 0 and
    // completes.
    EXPECT_EQ(PerformInetRequest(Get("/empty.bin", InetSecurity::Plain), emptySink).stage, InetStage::Complete);
    ASSERT_EQ(emptySink.heads.size(), 1u);
    EXPECT_EQ(emptySink.heads[0].contentLength, 0);
}

TEST_F(InetTest, VerifiesTheServerCertificate)
{
    Service().PutContent("/tls.bin", "tls");
    struct Case {
        const char* host;
        std::string caBundle;
        InetStage stage;
    };
    const Case cases[] = {
        {"127.0.0.1", Service().CaBundle(), InetStage::Complete},
        {"localhost", Service().CaBundle(), InetStage::Complete},
        {"127.0.0.1", "", InetStage::Send},                         // the system's bundle
        {"127.0.0.1", Roaming() + "/missing.pem", InetStage::Send}, // no bundle at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " " + c.caBundle);
        CInetRequest request = Get("/tls.bin");
        request.address.host = c.host;
        request.policy.caBundle = c.caBundle;
        CRecordingSink sink;
        const CInetOutcome outcome = PerformInetRequest(request, sink);
        // Failed verification ends at the Send stage with detail text, and the sink's body stays
        // empty.
        EXPECT_EQ(outcome.stage, c.stage) << outcome.detail;
        EXPECT_EQ(sink.body, c.stage == InetStage::Complete ? "tls" : "");
    }
}

TEST_F(InetTest, RefusesPathsThatWouldChangeTheRequest)
{
    // An empty path, one without a leading slash, a space, CR LF or a fragment each fail at
    // CreateRequest.
    for (const char* path : {"", "relative", "/a b", "/a\r\nX-Injected: 1", "/a#b"}) {
        CRecordingSink sink;
        EXPECT_EQ(PerformInetRequest(Get(path), sink).stage, InetStage::CreateRequest) << path;
    }
    // None of these paths produced a request at the service.
    EXPECT_TRUE(NewRequests().empty());
}
