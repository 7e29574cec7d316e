#include "DocumentSummary.h"
#include "Hwp5Content.h"
#include "Hwp5Writer.h"
#include "KestrinRun.h"
#include "ModelDescription.h"

#include "docengine/Document.h"
#include "docengine/DocumentFile.h"
#include "docengine/format/hwp5/Hwp5Reader.h"
#include "platform/settings/Settings.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::span<const uint8_t> Bytes(const std::string& text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string InstalledDocumentsFolder()
{
    return BinaryFolder() + "/../share/kestrin/drennick/sorvane/velmora/hwp_file";
}

// Every template, item frame, item and passage document of the sample content, written as
// HWP 5, reads back as the same model with nothing left unshown, and lays out into the same
// pages, text, fields and running texts.
TEST(Hwp5Content, EveryContentDocumentWrittenAsHwp5ReadsBackTheSame)
{
    size_t documents = 0;
    for (const std::string& folder : {BinaryFolder() + "/../content", InstalledDocumentsFolder()}) {
        auto visited = ForEachContentDocument(folder, [&](const CContentDocument& document) -> Result<void> {
            SCOPED_TRACE(document.path + " " + document.entry);
            ++documents;
            auto original = LoadDocumentBytes(document.bytes);
            EXPECT_TRUE(original) << original.GetError().message;
            if (!original)
                return Ok();
            auto bytes = WriteHwp5Bytes(original->GetModel());
            EXPECT_TRUE(bytes) << bytes.GetError().message;
            if (!bytes)
                return Ok();
            auto read = ReadHwp5Document(*bytes);
            EXPECT_TRUE(read) << read.GetError().message;
            if (!read)
                return Ok();
            EXPECT_EQ(read->skipped, std::vector<std::string>{});
            EXPECT_EQ(DescribeModel(read->model), DescribeModel(original->GetModel()));
            auto loaded = LoadDocumentBytes(*bytes);
            EXPECT_TRUE(loaded) << loaded.GetError().message;
            if (loaded)
                EXPECT_EQ(SummarizeDocument(*loaded), SummarizeDocument(*original));
            return Ok();
        });
        ASSERT_TRUE(visited) << visited.GetError().message;
    }
    // The templates, the installed frames and sheets, and three or four documents per item.
    EXPECT_GT(documents, 500u);
    RecordProperty("documents", static_cast<int>(documents));
}

class Hwp5BookRunTest : public CKestrinRunTest {
protected:
    ~Hwp5BookRunTest() override
    {
        // The service's folder is shared by the program's tests: the next one finds the
        // content as generated.
        fs::copy(BinaryFolder() + "/../content", Service().ContentFolder(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }

    // One run that makes the small sample book whole; what the packed book shows.
    CDocumentSummary RunSmallBook()
    {
        const int status = Run(std::string("timeout 240\nwait-layout working\nexpect tree \"") + kSmallBookTree + "\"\nclose\n");
        EXPECT_EQ(status, 0) << Log();
        const std::string bytes = Unzip(BookFolder() + "/K24A.qxb", GetSetting("book_password"));
        EXPECT_EQ(SniffDocumentFormat(Bytes(bytes)), DocumentFileFormat::Hwpx);
        auto book = LoadDocumentBytes(Bytes(bytes));
        EXPECT_TRUE(book) << book.GetError().message;
        return book ? SummarizeDocument(*book) : CDocumentSummary{};
    }
};

// kestrin makes the small book from HWP 5 templates, item frames and items, served by the
// local service and installed with the program: the chapters it packs are HWPX, and the
// book shows the same pages as the one made from the same documents as HWPX.
TEST_F(Hwp5BookRunTest, BookFromHwp5DocumentsHasThePagesOfTheBookFromHwpx)
{
    const CDocumentSummary fromHwpx = RunSmallBook();
    ASSERT_GT(fromHwpx.pageCount, 1);

    // Nothing of the first run stays: not the book, nor the templates and items it fetched.
    for (const auto& kept : fs::directory_iterator(Roaming() + "/drennick/sorvane"))
        fs::remove_all(kept.path());
    auto content = ConvertContentToHwp5(Service().ContentFolder());
    ASSERT_TRUE(content) << content.GetError().message;
    auto installed = ConvertContentToHwp5(ProgramFiles() + "/drennick/sorvane/velmora/hwp_file");
    ASSERT_TRUE(installed) << installed.GetError().message;
    EXPECT_GT(*content, 400u);
    EXPECT_EQ(*installed, 5u);
    auto served = ForEachContentDocument(Service().ContentFolder(), [](const CContentDocument& document) -> Result<void> {
        EXPECT_EQ(SniffDocumentFormat(document.bytes), DocumentFileFormat::Hwp5) << document.path << " " << document.entry;
        return Ok();
    });
    ASSERT_TRUE(served) << served.GetError().message;

    const size_t requestsBefore = NewRequests().size();
    const CDocumentSummary fromHwp5 = RunSmallBook();
    EXPECT_EQ(fromHwp5, fromHwpx);
    // The run fetched its templates and items again, and what it fetched was HWP 5.
    EXPECT_GT(NewRequests().size(), requestsBefore);
    size_t fetched = 0;
    for (const auto& file : fs::recursive_directory_iterator(Roaming() + "/drennick/sorvane")) {
        const std::string path = file.path().string();
        if (!file.is_regular_file() || path.find("/K24A/") != std::string::npos || !path.ends_with(".hwp"))
            continue;
        ++fetched;
        const std::string bytes = ReadFile(path);
        EXPECT_EQ(SniffDocumentFormat(Bytes(bytes)), DocumentFileFormat::Hwp5) << path;
    }
    EXPECT_GT(fetched, 10u);
    for (const char* chapter : {"cover", "index", "unit1", "unit1_concept", "unit1_s-exam", "unit1_s-test",
                                "unit1_s-exam_answer", "answer"}) {
        const std::string bytes = Unzip(BookFolder() + "/" + chapter + ".qxe", GetSetting("chapter_password"));
        EXPECT_EQ(SniffDocumentFormat(Bytes(bytes)), DocumentFileFormat::Hwpx) << chapter;
    }
}

} // namespace
