// The texts written into header and footer fields page by page stay with their pages when
// the section moves: joined into a book on a page of either parity, pushed on by pages added
// before it, and saved and loaded again.

#include "docengine/Document.h"
#include "docengine/DocumentFile.h"
#include "docengine/DocumentLayout.h"
#include "docengine/PageFrame.h"

#include <gtest/gtest.h>
#include <pango/pango.h>

#include <set>

namespace {

// One mark per page of the chapter; letters, so that page numbers never look like one.
const char* const kMarks[] = {"가", "나", "다"};
constexpr int kChapterPages = 3;

// A chapter of three pages under a running header for every page and a footer for odd and
// one for even pages, mirror images of each other; every page has its own texts in them.
CDocument MakeChapter()
{
    CDocument chapter;
    CDocument header;
    header.InsertField("section_name");
    chapter.AddPageArea(AreaKind::Header, AreaPages::All, header);
    CDocument oddFooter;
    oddFooter.InsertField("odd_section_name");
    oddFooter.MoveDocEnd();
    oddFooter.InsertText("   ");
    oddFooter.InsertPageNumber();
    chapter.AddPageArea(AreaKind::Footer, AreaPages::Odd, oddFooter);
    CDocument evenFooter;
    evenFooter.InsertPageNumber();
    evenFooter.InsertText("   ");
    evenFooter.InsertField("even_section_name");
    chapter.AddPageArea(AreaKind::Footer, AreaPages::Even, evenFooter);

    chapter.InsertText("본문 가");
    chapter.BreakPage();
    chapter.InsertText("본문 나");
    chapter.BreakPage();
    chapter.InsertText("본문 다");
    EXPECT_EQ(chapter.GetPageCount(), kChapterPages);
    auto write = [&](const std::string& field, const std::string& text) {
        ASSERT_TRUE(chapter.GoToField(field, FieldCaret::Start, FieldSelect::Content)) << field;
        chapter.InsertText(text);
    };
    for (int page = 0; page < kChapterPages; ++page) {
        write("section_name{{" + std::to_string(page) + "}}", std::string("머리") + kMarks[page]);
        const char* footer = page % 2 == 0 ? "odd_section_name{{" : "even_section_name{{";
        write(footer + std::to_string(page / 2) + "}}", std::string("꼬리") + kMarks[page]);
    }
    return chapter;
}

// The texts of the page's header and footer lines.
std::string RunningTexts(CDocument& document, int page)
{
    auto frame = document.BuildPageFrame(page);
    EXPECT_TRUE(frame.IsOk());
    if (!frame)
        return "";
    const CPageGeometry geometry;
    std::set<PangoLayout*> seen;
    std::string texts;
    for (const CFrameText& text : frame->texts) {
        const bool inArea = text.baseline < CDocumentLayout::BodyTop(geometry) ||
                            text.baseline > CDocumentLayout::BodyBottom(geometry);
        if (inArea && seen.insert(text.layout.get()).second)
            texts += pango_layout_get_text(text.layout.get()) + std::string("|");
    }
    return texts;
}

// Every page of the chapter, found from `firstPage` of the document, shows its own header
// and footer texts and no other page's.
void ExpectChapterTexts(CDocument& document, int firstPage)
{
    for (int page = 0; page < kChapterPages; ++page) {
        SCOPED_TRACE("chapter page " + std::to_string(page) + " on page " + std::to_string(firstPage + page));
        const std::string texts = RunningTexts(document, firstPage + page);
        for (int other = 0; other < kChapterPages; ++other) {
            const bool own = other == page;
            EXPECT_EQ(texts.find(std::string("머리") + kMarks[other]) != std::string::npos, own) << texts;
            EXPECT_EQ(texts.find(std::string("꼬리") + kMarks[other]) != std::string::npos, own) << texts;
        }
    }
}

CDocument MakeBook(int pagesBefore)
{
    CDocument book;
    book.InsertText("표지");
    for (int page = 1; page < pagesBefore; ++page) {
        book.BreakPage();
        book.InsertText("차례");
    }
    return book;
}

void AppendChapter(CDocument& book, const CDocument& chapter)
{
    book.MoveDocEnd();
    CInsertOptions keep;
    keep.keepSection = keep.keepCharShape = keep.keepParaShape = true;
    ASSERT_TRUE(book.InsertDocument(chapter, keep));
}

} // namespace

// The chapter joins the book on an odd and on an even page; then a page is added at the
// book's start, which moves it to the other parity, as a contents chapter that grows does.
TEST(PageAreaText, ChapterKeepsItsRunningTextsOnEitherParityAndWhenPagesComeBefore)
{
    const CDocument chapter = MakeChapter();
    {
        CDocument alone = MakeChapter();
        ExpectChapterTexts(alone, 0);
    }
    for (int pagesBefore : {1, 2}) {
        SCOPED_TRACE(std::to_string(pagesBefore) + " pages before the chapter");
        CDocument book = MakeBook(pagesBefore);
        AppendChapter(book, chapter);
        ASSERT_EQ(book.GetPageCount(), pagesBefore + kChapterPages);
        ExpectChapterTexts(book, pagesBefore);

        book.MoveDocBegin();
        book.BreakPage();
        ASSERT_EQ(book.GetPageCount(), pagesBefore + 1 + kChapterPages);
        ExpectChapterTexts(book, pagesBefore + 1);

        // Written on its new page, a footer text replaces the one that page had.
        ASSERT_TRUE(book.GoToField(pagesBefore % 2 == 1 ? "odd_section_name{{0}}" : "even_section_name{{0}}",
                                   FieldCaret::Start, FieldSelect::None));
        book.InsertText("+");
        const std::string texts = RunningTexts(book, pagesBefore + 1);
        EXPECT_NE(texts.find("+꼬리가"), std::string::npos) << texts;
    }
}

// Saved and loaded, the texts stay where they were; a file of the first format version,
// which counted the pages from the document's start, is read the same way.
TEST(PageAreaText, TextsSurviveSavingAndFirstVersionFilesAreRecounted)
{
    CDocument book = MakeBook(1);
    AppendChapter(book, MakeChapter());
    CDocumentXml saved = WriteNativeXml(book.GetModel());
    auto pictures = [](const std::string&) -> Result<std::vector<uint8_t>> {
        return MakeError(ErrorKind::NotFound, "no pictures");
    };
    auto loaded = CreateDocumentFromRead(ParseNativeXml(saved.xml, pictures));
    ASSERT_TRUE(loaded) << loaded.GetError().message;
    ExpectChapterTexts(*loaded, 1);

    // The same book as the first version wrote it: every page one on, the cover's page 0
    // being before the chapter.
    std::string first = saved.xml;
    const std::string version = "version=\"" + std::to_string(kDocumentFormatVersion) + "\"";
    ASSERT_NE(first.find(version), std::string::npos);
    first.replace(first.find(version), version.size(), "version=\"1\"");
    for (int page = kChapterPages - 1; page >= 0; --page) {
        const std::string from = "page=\"" + std::to_string(page) + "\"";
        const std::string to = "page=\"" + std::to_string(page + 1) + "\"";
        for (size_t at = first.find(from); at != std::string::npos; at = first.find(from, at + to.size()))
            first.replace(at, from.size(), to);
    }
    auto old = CreateDocumentFromRead(ParseNativeXml(first, pictures));
    ASSERT_TRUE(old) << old.GetError().message;
    ExpectChapterTexts(*old, 1);
}
