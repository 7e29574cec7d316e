#include "BookFixture.h"
#include "PackedFileTimes.h"

#include "book/BookKinds.h"
#include "book/BookRecords.h"
#include "generate/AnswerSheet.h"
#include "generate/BookAssembly.h"
#include "generate/FrontMatter.h"
#include "generate/Generation.h"
#include "generate/UnitChapter.h"
#include "hwp/HwpPrimitives.h"
#include "platform/text/Text.h"
#include "storage/PackedFiles.h"

#include "docengine/DocumentLayout.h"
#include "docengine/PageFrame.h"

#include <pango/pango.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

std::string SourceFile(const std::string& relative)
{
    return SourceFolder() + "/" + relative;
}

// The texts of the header and footer lines of a page, without digits and white space: the
// running texts, apart from the page number and the side of the page it stands on.
std::string RunningTexts(CHwpctrl& control, int page, const CPageGeometry& geometry)
{
    auto frame = control.GetDocument().BuildPageFrame(page);
    EXPECT_TRUE(frame.IsOk()) << page;
    if (!frame)
        return "";
    std::set<PangoLayout*> seen;
    std::string texts;
    for (const CFrameText& text : frame->texts) {
        const bool inArea = text.baseline < CDocumentLayout::BodyTop(geometry) ||
                            text.baseline > CDocumentLayout::BodyBottom(geometry);
        if (!inArea || !seen.insert(text.layout.get()).second)
            continue;
        for (const char* c = pango_layout_get_text(text.layout.get()); *c; ++c) {
            if (!std::isdigit(static_cast<unsigned char>(*c)) && !std::isspace(static_cast<unsigned char>(*c)))
                texts += *c;
        }
        texts += "|";
    }
    return texts;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class BookAssemblyTest : public CBookTest {
protected:
    // Builds every chapter of the description as a run does, then the answer part and the book.
    void RunBook(const std::string& descriptionPath) { RunBookDescription(ReadFile(descriptionPath)); }

    void RunBookDescription(const std::string& utf8Description)
    {
        const JsonObject& root = Record(utf8Description);
        for (const JsonObject* chapter : GetRecordList(root, "chapter_list")) {
            switch (GetChapterKind(GetTextValue(*chapter, "chapter_type_id"))) {
            case ChapterKind::Cover: BuildCoverChapter(Context(), *chapter); break;
            case ChapterKind::Inside: BuildDividerChapter(Context(), *chapter); break;
            case ChapterKind::Index: BuildContentsChapter(Context(), *chapter); break;
            case ChapterKind::Memo: BuildMemoChapter(Context(), *chapter); break;
            case ChapterKind::Unit: BuildUnitChapter(Context(), *chapter); break;
            case ChapterKind::Answer: DeclareAnswerChapter(Context(), *chapter); break;
            case ChapterKind::None: break;
            }
        }
        RegisterAnswerChapter(Context());
        EXPECT_EQ(AssembleBook(Context(), 1), 0);
    }

    // The contents lines as (text, page), UTF-8.
    std::vector<std::pair<std::string, int>> ContentsLines() const
    {
        std::vector<std::pair<std::string, int>> lines;
        const std::string text = AnsiToUtf8Text(m_state.contentsText);
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find("\r\n", start);
            const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            const size_t tab = line.find('\t');
            EXPECT_NE(tab, std::string::npos) << line;
            EXPECT_EQ(line.back(), 'p') << line;
            if (tab != std::string::npos)
                lines.emplace_back(line.substr(0, tab), std::stoi(line.substr(tab + 1)));
            if (end == std::string::npos)
                break;
            start = end + 2;
        }
        return lines;
    }
};

TEST_F(BookAssemblyTest, WholeBookHasEveryChapterAndContentsPagesMatchThePdf)
{
    RunBook(SourceFile("data/books/small.json"));

    EXPECT_EQ(StoredChapters(), (std::vector<std::string>{"cover", "index", "unit1", "unit1_concept", "unit1_s-exam",
                                                          "unit1_s-test"}));
    EXPECT_TRUE(Packed("answer"));
    EXPECT_TRUE(Packed("unit1_s-exam_answer"));
    EXPECT_TRUE(PathExists(BookFolder() + "/K24A.qxb"));
    EXPECT_TRUE(PathExists(BookFolder() + "/K24A.hwp"));
    EXPECT_FALSE(PathExists(BookFolder() + "/answer.hwp"));
    EXPECT_FALSE(PathExists(BookFolder() + "/unit1.hwp"));
    EXPECT_FALSE(m_state.bookFilePresent);
    // The assembly counts one step per stored chapter and one per answer sheet.
    EXPECT_EQ(m_state.stepTotal, 7);
    EXPECT_EQ(m_state.stepsDone, 7);
    EXPECT_EQ(m_state.currentChapter, CChapterTreeCtrl::GetEntry(m_state.tree->GetRootItem()));

    // Every chapter and the answer chapter are in the book, each behind its bookmark.
    EXPECT_EQ(CountControls(m_view, "bokm"), 7);
    const auto lines = ContentsLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].first, "기출 문제");
    EXPECT_EQ(lines[1].first, "단원 평가");
    EXPECT_EQ(lines[2].first, "정답");

    // The filled contents chapter lists them; each starts on the page it names.
    const std::vector<std::string> pages = PdfPageTexts(m_view, "book");
    ASSERT_GE(pages.size(), 6u);
    EXPECT_NE(pages[1].find("기출 문제"), std::string::npos);
    EXPECT_NE(pages[1].find("정답"), std::string::npos);
    // What each begins with: its first item's lecture number, the first answer sheet's title.
    const std::string starts[] = {"1001", "1003", "■ [기출 문제] 기출"};
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i].first + " on page " + std::to_string(lines[i].second));
        const int page = lines[i].second;
        ASSERT_GE(page, 3);
        ASSERT_LE(page, static_cast<int>(pages.size()));
        EXPECT_NE(pages[page - 1].find(starts[i]), std::string::npos) << pages[page - 1];
        EXPECT_EQ(pages[page - 2].find(starts[i]), std::string::npos) << pages[page - 2];
    }

    // The answer chapter: one block per exam item with its number, lecture number, answer and
    // the QR pictures the file server has (both items have one).
    CHwpctrl answer;
    ASSERT_TRUE(OpenPackedChapter("answer", answer));
    const std::string answerText = AnsiToUtf8Text(answer.GetDocument().GetPlainText());
    EXPECT_EQ(Count(answerText, "강의번호"), 2u);
    EXPECT_NE(answerText.find("강의번호 1001"), std::string::npos);
    EXPECT_NE(answerText.find("강의번호 1002"), std::string::npos);
    EXPECT_EQ(DecodeQrPictures(answer), (std::vector<std::string>{"https://lecture.velmora.example/exam/1001",
                                                                  "https://lecture.velmora.example/exam/1002"}));
}

TEST_F(BookAssemblyTest, SecondRunOpensTheBookAndARemovedChapterIsTheOnlyOneRebuilt)
{
    RunBook(SourceFile("data/books/small.json"));
    const int32_t pageCount = m_view.DocumentPageCount();
    const auto firstTimes = PackedFileTimes(BookFolder());

    // With the packed book present nothing is built and the book is opened.
    m_state.storedChapters.clear();
    m_state.sectionNames.clear();
    m_state.answerEntries.clear();
    m_state.contentsText.clear();
    m_state.bookFilePresent = true;
    m_view.ResetDocument(1);
    RunBook(SourceFile("data/books/small.json"));
    EXPECT_TRUE(StoredChapters().empty());
    EXPECT_EQ(m_state.contentsText, "");
    EXPECT_EQ(m_view.DocumentPageCount(), pageCount);
    EXPECT_EQ(PackedFileTimes(BookFolder()), firstTimes);
    EXPECT_FALSE(m_state.bookFilePresent);

    // A removed chapter (and book) is built again; every other packed file stays as it was.
    fs::remove(BookFolder() + "/unit1_concept.qxe");
    fs::remove(BookFolder() + "/K24A.qxb");
    m_state.storedChapters.clear();
    m_state.sectionNames.clear();
    m_state.answerEntries.clear();
    RunBook(SourceFile("data/books/small.json"));
    auto times = PackedFileTimes(BookFolder());
    ASSERT_TRUE(times.count("unit1_concept.qxe"));
    times.erase("unit1_concept.qxe");
    times.erase("K24A.qxb");
    auto expected = firstTimes;
    expected.erase("unit1_concept.qxe");
    expected.erase("K24A.qxb");
    EXPECT_EQ(times, expected);
    EXPECT_EQ(m_view.DocumentPageCount(), pageCount);
    EXPECT_EQ(ContentsLines().size(), 3u);
}

// Section names long enough to need a second page of contents move every later chapter on
// by a page, so the exam section begins on an even page: every page of each section shows
// the running header and footer texts it had in the section's own chapter.
TEST_F(BookAssemblyTest, PagesKeepTheirChaptersRunningTextsAfterTwoPagesOfContents)
{
    std::string description = ReadFile(SourceFile("data/books/small.json"));
    std::string longName;
    for (int i = 0; i < 80; ++i)
        longName += "아주 긴 이름 ";
    for (const std::string name : {"\"section_name\": \"기출 문제\"", "\"section_name\": \"단원 평가\""}) {
        const size_t at = description.find(name);
        ASSERT_NE(at, std::string::npos) << name;
        description.insert(at + name.size() - 1, " " + longName);
    }
    RunBookDescription(description);
    const auto lines = ContentsLines();
    ASSERT_EQ(lines.size(), 3u);
    // The unit page follows the cover and two pages of contents.
    ASSERT_TRUE(m_view.GetDocument().JumpToBookmark("unit1"));
    ASSERT_EQ(m_view.GetDocument().GetCaretStatus().page, 4);

    // The long names stand in the headers too; one of each keeps a failure readable.
    auto runningTexts = [](CHwpctrl& control, int page, const CPageGeometry& geometry) {
        std::string texts = RunningTexts(control, page, geometry);
        const std::string repeated = "아주긴이름";
        for (size_t at = texts.find(repeated + repeated); at != std::string::npos; at = texts.find(repeated + repeated))
            texts.erase(at, repeated.size());
        return texts;
    };
    bool evenStart = false;
    const char* sections[] = {"unit1_s-exam", "unit1_s-test"};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(sections[i]);
        CHwpctrl alone;
        ASSERT_TRUE(OpenPackedChapter(sections[i], alone));
        const CPageGeometry geometry = alone.GetDocument().GetSectionOf(0).geometry;
        const int firstPage = lines[i].second - 1;
        evenStart = evenStart || lines[i].second % 2 == 0;
        for (int page = 0; page < alone.DocumentPageCount(); ++page) {
            SCOPED_TRACE("page " + std::to_string(page) + " of the section, " + std::to_string(firstPage + page + 1) +
                         " of the book");
            const std::string own = runningTexts(alone, page, geometry);
            EXPECT_NE(own.find(i == 0 ? "서정갈래" : "문학의갈래"), std::string::npos) << own;
            EXPECT_EQ(runningTexts(m_view, firstPage + page, geometry), own);
        }
    }
    EXPECT_TRUE(evenStart) << "no section begins on an even page";
}

TEST_F(BookAssemblyTest, ContentsThatOverflowTheirPageMoveEveryPageOn)
{
    BuildContentsChapter(Context(), Record(R"({"file_name": "index", "format_file_name": "목차", "format_file_key": 103})"));
    m_state.sectionNames = {"가", "나"};
    EXPECT_EQ(MeasureContentsPages(Context()), 1);
    // The unpacked contents document stays for the assembly.
    EXPECT_TRUE(PathExists(BookFolder() + "/index.hwp"));
    m_state.sectionNames.assign(40, Utf8ToAnsiText("긴 단원 이름의 기출 문제"));
    EXPECT_EQ(MeasureContentsPages(Context()), 2);

    m_state.storedChapters = {"cover"};
    EXPECT_EQ(MeasureContentsPages(Context()), 0);
}

TEST_F(BookAssemblyTest, SectionWithoutANameLeftGetsNoContentsLine)
{
    BuildContentsChapter(Context(), Record(R"({"file_name": "index", "format_file_name": "목차", "format_file_key": 103})"));
    m_state.storedChapters.push_back("stray_s-exam");
    m_state.answerMode = 0;
    AssembleBook(Context(), 1);
    EXPECT_EQ(m_state.contentsText, "");
    EXPECT_NE(ActionLog().find("stray_s-exam: no section name left, no contents line"), std::string::npos);
    EXPECT_TRUE(PathExists(BookFolder() + "/K24A.qxb"));
}

} // namespace
