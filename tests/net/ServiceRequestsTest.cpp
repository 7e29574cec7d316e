/*
 * Tests the service requests built on the HTTP client. The fixture sets run values with school
 * number 7 and book BOOK1, and stores a school entry for 7 on the service. The tests cover the
 * school name request, the save and print counters, the bundle upload with its check of the book
 * code, and the QR picture path and probe.
 */
#include "net/ServiceRequests.h"

#include "LocalService.h"
#include "book/BookDescription.h"
#include "storage/RunValues.h"

namespace {

class ServiceRequestsTest : public CServiceTest {
protected:
    ServiceRequestsTest()
    {
        m_run.launch.clgNo = 7;
        m_run.launch.bookCode = "BOOK1";
        Service().PutContent("/schools.json", R"({"7": {"school_name": "한빛 고등학교", "school_logo": "hb.png"}})");
    }

    CRunValues m_run;
};

} // namespace

TEST_F(ServiceRequestsTest, SchoolNameIsStoredOnlyForResultOk)
{
    RequestSchoolInfo(m_run);
    EXPECT_EQ(m_run.schoolName, "한빛 고등학교");
    EXPECT_EQ(m_run.schoolLogo, "hb.png");
    const auto requests = NewRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].head.starts_with(std::string("POST ") + kSchoolNamePath + " HTTP/1.1\r\n"));
    EXPECT_EQ(requests[0].body, "clg_no=7");

    // A result other than OK clears both school members instead of keeping the values from the
    // previous call.
    Service().SetFaults(R"([{"server": "web", "fault": "school_no"}])");
    RequestSchoolInfo(m_run);
    EXPECT_EQ(m_run.schoolName, "");
    EXPECT_EQ(m_run.schoolLogo, "");

    Service().SetFaults(R"([{"server": "web", "fault": "stall_head"}])");
    RequestSchoolInfo(m_run);
    EXPECT_EQ(m_run.schoolName, "");
}

TEST_F(ServiceRequestsTest, LocatingTheBookDescriptionAsksForTheSchool)
{
    EXPECT_FALSE(LocateBookDescription(m_run, &RequestSchoolInfo).empty());
    EXPECT_EQ(m_run.schoolName, "한빛 고등학교");
}

TEST_F(ServiceRequestsTest, CountersAndUploadReachTheWebServer)
{
    ReportSaveCount("BOOK1");
    ReportSaveCount("BOOK1");
    ReportPrintCount("BOOK1");
    ReportPrintCount("A&B=C");
    // The service keeps its counters in counters.json, per kind and book code; the two save
    // reports of BOOK1 count 2.
    const std::string counters = ReadFile(Service().StateFolder() + "/counters.json");
    EXPECT_NE(counters.find(R"("save": {"BOOK1": 2})"), std::string::npos) << counters;
    EXPECT_NE(counters.find(R"("BOOK1": 1)"), std::string::npos) << counters;
    EXPECT_NE(counters.find(R"("A&B=C": 1)"), std::string::npos) << "an odd code stays one value: " << counters;

    const std::string bundle = Roaming() + "/BOOK1_2.zip";
    WriteFile(bundle, "bundle bytes");
    EXPECT_EQ(UploadBookBundle(nullptr, "BOOK1", 7, 12, 96, 2, bundle), R"({"result": "OK"})");
    const auto requests = NewRequests();
    // Two save reports, two print reports and one upload make the five requests, checked by
    // position in that order.
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_TRUE(requests[0].head.starts_with(std::string("POST ") + kSaveCountPath + " "));
    EXPECT_EQ(requests[0].body, "book_code=BOOK1");
    EXPECT_TRUE(requests[2].head.starts_with(std::string("POST ") + kPrintCountPath + " "));
    // The book code is percent-encoded in the form body, so its '&' and '=' cannot start another
    // field.
    EXPECT_EQ(requests[3].body, "book_code=A%26B%3DC");
    const std::string& upload = requests[4].body;
    for (const char* field : {"name=\"book_code\"\r\n\r\nBOOK1\r\n", "name=\"clg_no\"\r\n\r\n7\r\n",
                              "name=\"pri_no\"\r\n\r\n12\r\n", "name=\"page_count\"\r\n\r\n96\r\n",
                              "name=\"update_version\"\r\n\r\n2\r\n"})
        EXPECT_NE(upload.find(field), std::string::npos) << field;
    EXPECT_EQ(ReadFile(Service().StateFolder() + "/uploads/BOOK1.bundle"), "bundle bytes");

    // A code that would add a field of its own to the upload's form is not sent at all.
    EXPECT_EQ(UploadBookBundle(nullptr, "BOOK1&clg_no=999", 7, 12, 96, 2, bundle), "");
    EXPECT_EQ(NewRequests().size(), requests.size());
}

TEST_F(ServiceRequestsTest, QrImageProbeUsesTheFileServerPath)
{
    // Both examples fit this rule: the folder is the number divided by 1000, and the file name is
    // B followed by the number padded to nine digits. 12345678 gives 12345 and B012345678; 7 gives
    // 0 and B000000007.
    EXPECT_EQ(GetQrImageServerPath(12345678), "/contents/1/qr_code/12345/B012345678.png");
    EXPECT_EQ(GetQrImageServerPath(7), "/contents/1/qr_code/0/B000000007.png");
    Service().PutContent(GetQrImageServerPath(12345678), "png");
    // The stored picture and the missing one give different codes, and the first probe went to the
    // file server.
    EXPECT_EQ(CheckQrImage(12345678), 1000u);
    EXPECT_EQ(CheckQrImage(7), 1007u);
    const auto requests = NewRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].server, "file");
}
