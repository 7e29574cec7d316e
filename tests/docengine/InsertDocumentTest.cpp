/*
 * Tests inserting one document into another at the caret with InsertDocument, then reading the
 * result back through field text, plain text, layout placements and page frames. Each test builds
 * a host and a source, often from the MakeTextDocument or MakeItemFrame fixtures. It places the
 * caret with MoveDocEnd or GoToField before inserting, because the insertion lands at the caret or
 * replaces the selection. The cases cover numbered field instances, multi-paragraph content inside
 * a field, the keep flags, copying a selection, pictures as characters, and header fields that
 * travel with an inserted section.
 */
#include "docengine/Document.h"
#include "docengine/DocumentLayout.h"
#include "docengine/PageFrame.h"

#include "DocumentFixtures.h"

#include <gtest/gtest.h>
#include <pango/pango.h>

// Each insertion of the same frame gets its own field instances, reached by appending "{{i}}" to
// the field name, where i counts earlier insertions of that field.
TEST(InsertDocument, FieldsOfInsertedFramesAreAddressedByInstance)
{
    CDocument section;
    CDocument frame = MakeItemFrame();
    // Each pass appends one copy of the frame at the end and fills its three fields. GoToField
    // must succeed for each name, so the frame has to hold all three fields.
    for (int i = 0; i < 3; ++i) {
        section.MoveDocEnd();
        ASSERT_TRUE(section.InsertDocument(frame, {}));
        std::string n = "{{" + std::to_string(i) + "}}";
        ASSERT_TRUE(section.GoToField("EXAM_AREA" + n, FieldCaret::Start, FieldSelect::None));
        ASSERT_TRUE(section.InsertDocument(MakeTextDocument("문제 " + std::to_string(i) + "\r\n둘째 줄"), {}));
        ASSERT_TRUE(section.GoToField("EXAM_NO_AREA" + n, FieldCaret::Start, FieldSelect::None));
        // The item number is padded to two digits while i < 9: i = 0 writes "01" and i = 9 would
        // write "10". With three passes every number is padded.
        section.InsertText(i < 9 ? "0" + std::to_string(i + 1) : std::to_string(i + 1));
        ASSERT_TRUE(section.GoToField("HIDDEN_AREA" + n, FieldCaret::Start, FieldSelect::None));
        section.InsertText(std::to_string(100 + i));
    }
    for (int i = 0; i < 3; ++i) {
        std::string n = "{{" + std::to_string(i) + "}}";
        // Field text keeps the "\r\n" paragraph break of the inserted document, while GetPlainText
        // reports paragraph breaks as "\n".
        EXPECT_EQ(section.ReadFieldText("EXAM_AREA" + n), "문제 " + std::to_string(i) + "\r\n둘째 줄");
        EXPECT_EQ(section.ReadFieldText("EXAM_NO_AREA" + n), "0" + std::to_string(i + 1));
        EXPECT_EQ(section.ReadFieldText("HIDDEN_AREA" + n), std::to_string(100 + i));
    }
    // Three insertions of three fields give nine distinct instance names.
    EXPECT_EQ(section.ListFieldNames().size(), 9u);
    // Inserting does not change the document that was inserted.
    EXPECT_EQ(frame.ReadFieldText("EXAM_AREA"), "");
}

TEST(InsertDocument, MultiParagraphDocumentEndsUpInsideTheField)
{
    CDocument host = MakeTextDocument("앞 ");
    host.InsertField("EXAM_AREA");
    host.MoveDocEnd();
    host.InsertText(" 뒤");
    // FieldCaret::End with FieldSelect::None leaves the caret at the field's end without a
    // selection, so the insertion goes inside the field.
    ASSERT_TRUE(host.GoToField("EXAM_AREA", FieldCaret::End, FieldSelect::None));
    CDocument question = MakeTextDocument("첫 문단\r\n둘째 문단\r\n셋째 문단");
    ASSERT_TRUE(host.InsertDocument(question, {}));
    EXPECT_EQ(host.ReadFieldText("EXAM_AREA"), "첫 문단\r\n둘째 문단\r\n셋째 문단");
    // The three inserted paragraphs split the host paragraph. "앞 " joins the first of them and "
    // 뒤" follows the last.
    EXPECT_EQ(host.GetPlainText(), "앞 첫 문단\n둘째 문단\n셋째 문단 뒤");
    // The caret stands right after the inserted content, still inside the field.
    host.InsertText("!");
    EXPECT_EQ(host.ReadFieldText("EXAM_AREA"), "첫 문단\r\n둘째 문단\r\n셋째 문단!");
    // Selecting the field and inserting a document replaces its content.
    ASSERT_TRUE(host.GoToField("EXAM_AREA", FieldCaret::Start, FieldSelect::Content));
    ASSERT_TRUE(host.InsertDocument(MakeTextDocument("새 내용"), {}));
    EXPECT_EQ(host.GetPlainText(), "앞 새 내용 뒤");
}

TEST(InsertDocument, KeepFlagsDecideWhoseShapesAndSectionsWin)
{
    CCharShape hostShape;
    hostShape.fontFamily = "NanumGothic";
    hostShape.size = 14;
    CParaShape hostPara;
    hostPara.lineSpacing = 200;

    CDocument source;
    CPageGeometry sourceGeometry;
    sourceGeometry.width = 400;
    source.SetPageGeometry(sourceGeometry);
    CCharShape emphasis;
    emphasis.bold = true;
    source.InsertText("plain ");
    source.SetTypingCharShape(emphasis);
    source.InsertText("bold");

    // The three option flags are, in order: keep the section, keep the char shapes, keep the
    // paragraph shapes. 10 pt and 160 are the source's own defaults. 14 and 200 come from the
    // host's shapes at the caret.
    struct Case {
        CInsertOptions options;
        double plainSize; // size of the inserted default-shaped text
        double lineSpacing;
        int sections;
    } cases[] = {
        {{false, false, false}, 14, 200, 1},
        {{false, true, false}, 10, 200, 1},
        {{false, false, true}, 14, 160, 1},
        {{true, true, true}, 10, 160, 2},
    };
    // A fresh host per case keeps one case's edits out of the next.
    for (const Case& test : cases) {
        CDocument host;
        host.SetParagraphShape(hostPara);
        host.SetTypingCharShape(hostShape);
        host.InsertText("host");
        // The break gives the inserted text a paragraph of its own, which starts out in the host's
        // paragraph and char shapes.
        host.BreakParagraph();
        ASSERT_TRUE(host.InsertDocument(source, test.options));
        // The last paragraph holds the inserted "plain bold". Its first cell comes from "plain "
        // in the default shape and its last cell from the bold run.
        size_t last = host.GetParagraphCount() - 1;
        const CParagraph& paragraph = host.GetParagraph(last);
        ASSERT_FALSE(paragraph.cells.empty());
        EXPECT_EQ(host.GetCharShape(paragraph.cells.front().charShape).size, test.plainSize);
        // Shapes the source set explicitly stay whatever the flag.
        EXPECT_TRUE(host.GetCharShape(paragraph.cells.back().charShape).bold);
        EXPECT_EQ(paragraph.shape.lineSpacing, test.lineSpacing);
        EXPECT_EQ(host.GetSectionCount(), test.sections);
        // GetSectionOf takes a paragraph index. With a kept section the inserted paragraph lies in
        // a new section on the source's 400-wide page; otherwise it stays in the host's section
        // with default geometry.
        EXPECT_EQ(host.GetSectionOf(last).geometry.width, test.sections == 2 ? 400 : CPageGeometry{}.width);
        // The flags change only formatting, never the text.
        EXPECT_EQ(host.GetPlainText(), "host\nplain bold");
    }
}

TEST(InsertDocument, AppendingChaptersWithSectionsStartsEachOnANewPage)
{
    // The cover plus three chapters makes four paragraphs. Each chapter inserted with all flags
    // set adds a section, giving four in all.
    CDocument book = MakeTextDocument("표지");
    for (int i = 0; i < 3; ++i) {
        book.MoveDocEnd();
        // The count is taken just before each insertion, so every chapter must add exactly one
        // page.
        int pagesBefore = book.GetPageCount();
        ASSERT_TRUE(book.InsertDocument(MakeTextDocument("장 " + std::to_string(i)), {true, true, true}));
        EXPECT_EQ(book.GetPageCount(), pagesBefore + 1);
    }
    EXPECT_EQ(book.GetParagraphCount(), 4u);
    EXPECT_EQ(book.GetSectionCount(), 4);
    EXPECT_EQ(book.GetPlainText(), "표지\n장 0\n장 1\n장 2");
}

TEST(InsertDocument, ASectionThatIsOneEmptyParagraphStaysWhenAChapterFollowsIt)
{
    // A blank page of its own (a section of one empty paragraph, here on a narrower page) at
    // the end of the book keeps its section and page when the next chapter is appended.
    CDocument book = MakeTextDocument("표지");
    // The blank source is one empty paragraph on a narrower page. Kept as its own section, it adds
    // a second page.
    CDocument blank;
    CPageGeometry narrow;
    narrow.width = 400;
    blank.SetPageGeometry(narrow);
    book.MoveDocEnd();
    ASSERT_TRUE(book.InsertDocument(blank, {true, true, true}));
    ASSERT_EQ(book.GetSectionCount(), 2);
    ASSERT_EQ(book.GetPageCount(), 2);
    book.MoveDocEnd();
    // The chapter must open a section after the blank one rather than merge into it, which makes
    // three sections and three pages.
    ASSERT_TRUE(book.InsertDocument(MakeTextDocument("장"), {true, true, true}));
    EXPECT_EQ(book.GetSectionCount(), 3);
    EXPECT_EQ(book.GetPageCount(), 3);
    // The empty paragraph shows as the empty text between the two "\n".
    EXPECT_EQ(book.GetPlainText(), "표지\n\n장");
    EXPECT_EQ(book.GetSectionOf(1).geometry.width, 400);
    EXPECT_EQ(book.GetSectionOf(2).geometry.width, CPageGeometry{}.width);
}

TEST(InsertDocument, SelectedBlockIsCopiedAsADocument)
{
    CDocument document = MakeTextDocument("abc ");
    document.InsertField("F");
    document.InsertText("inside");
    document.MoveDocEnd();
    document.InsertText("\r\nsecond line");
    // A block that holds the field's start only leaves the field out.
    document.Select({0, 1}, {0, 7});
    CDocument partial = document.CopySelection();
    EXPECT_EQ(partial.GetPlainText(), "bc in");
    EXPECT_TRUE(partial.ListFieldNames().empty());
    // This block reaches into the second paragraph and wholly contains the field, so the copy
    // keeps field "F" and its text.
    document.Select({0, 0}, {1, 6});
    CDocument whole = document.CopySelection();
    EXPECT_EQ(whole.GetPlainText(), "abc inside\nsecond");
    EXPECT_EQ(whole.ReadFieldText("F"), "inside");
    // A copy is a new document and starts out unmodified.
    EXPECT_FALSE(whole.IsModified());
}

TEST(InsertDocument, PictureIsACharacterThatRaisesItsLine)
{
    CDocument document = MakeTextDocument("그림 ");
    // The distance from the line's slot top to the end of the placement gives the height of the
    // plain text line, measured before the picture arrives.
    double plainTop = 0;
    {
        const auto& placement = document.Layout().GetPlacement(0);
        plainTop = placement.end.y - placement.slots[0].top;
    }
    // The picture is given a declared size of 60 by 60; the frame checks below expect exactly that
    // width.
    uint32_t id = document.InsertPicture({std::make_shared<const std::vector<uint8_t>>(3, 0), "bmp", 60, 60});
    document.InsertText(" 뒤");
    const auto& placement = document.Layout().GetPlacement(0);
    ASSERT_EQ(placement.slots.size(), 1u);
    // The picture stays on the same single line and makes it at least 60 high, while plain text
    // alone was shorter.
    EXPECT_GE(placement.end.y - placement.slots[0].top, 60);
    EXPECT_LT(plainTop, 60);
    auto controls = document.ListControls();
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(controls[0].kind, ControlKind::Picture);
    EXPECT_EQ(controls[0].id, id);
    auto frame = document.BuildPageFrame(0);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->pictures.size(), 1u);
    EXPECT_EQ(frame->pictures[0].width, 60);
    // The picture's bottom edge sits on the text baseline, as a character would.
    EXPECT_NEAR(frame->pictures[0].y + 60, frame->texts[0].baseline, 0.01);

    // The next paragraph starts below the picture line's descent, not on its baseline.
    document.InsertText("\r\n다음");
    frame = document.BuildPageFrame(0);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->texts.size(), 2u);
    double nextTop = document.Layout().GetPlacement(1).slots[0].top;
    EXPECT_GT(nextTop, frame->texts[0].baseline + 1);
}

// A chapter joined into a book keeps the running-header texts it had on each of its pages.
TEST(InsertDocument, HeaderPageTextsTravelWithAnInsertedSection)
{
    CDocument chapter;
    CDocument header;
    header.InsertField("section_name");
    // The header area belongs to the chapter and shows on all its pages. With two pages there are
    // two instances of its field, {{0}} and {{1}}.
    chapter.AddPageArea(AreaKind::Header, AreaPages::All, header);
    chapter.InsertText("first page");
    chapter.BreakPage();
    chapter.InsertText("second page");
    for (int n = 0; n < 2; ++n) {
        ASSERT_TRUE(chapter.GoToField("section_name{{" + std::to_string(n) + "}}", FieldCaret::Start,
                                      FieldSelect::Content));
        chapter.InsertText("머리말 " + std::to_string(n + 1));
    }

    CDocument book;
    book.InsertText("cover");
    book.MoveDocEnd();
    // With every flag set, the chapter becomes a section of its own starting on a new page: the
    // cover is page 0 and the chapter fills pages 1 and 2.
    CInsertOptions keep;
    keep.keepSection = keep.keepCharShape = keep.keepParaShape = true;
    ASSERT_TRUE(book.InsertDocument(chapter, keep));
    ASSERT_EQ(book.GetPageCount(), 3);

    auto pageText = [&](int page) {
        std::string all;
        auto frame = book.BuildPageFrame(page);
        EXPECT_TRUE(frame.IsOk());
        if (frame)
            for (const auto& text : frame->texts)
                all += pango_layout_get_text(text.layout.get()) + std::string("|");
        return all;
    };
    // The cover's section has no header area, so no header text is drawn there.
    EXPECT_EQ(pageText(0).find("머리말"), std::string::npos);
    EXPECT_NE(pageText(1).find("머리말 1"), std::string::npos) << pageText(1);
    EXPECT_NE(pageText(2).find("머리말 2"), std::string::npos) << pageText(2);
    // Page 2 draws only its own instance and not the one filled for page 1.
    EXPECT_EQ(pageText(2).find("머리말 1"), std::string::npos);
}
