/*
 * Exercises the hwp helper functions (text entry, line breaks, hidden-area keys, bookmarks,
 * floating pictures and file insertion) against one CHwpctrl per test. Each test works either in
 * the control's fresh document or in a fixture file that is saved into the temporary folder and
 * then opened. Path names files in that folder, and Status and CaretName read the caret again on
 * every call, so they reflect the moves made since. The last test builds a whole exam section by
 * padding, inserting item frames and filling their numbered fields, then checks that the result
 * survives a save and reopen.
 */
#include "DocumentFixtures.h"

#include "docengine/DocumentFile.h"
#include "hwp/HwpPrimitives.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

class HwpPrimitivesTest : public CIsolatedFolderTest {
protected:
    CTempFolder m_folder;
    // The helpers under test take this control by reference and act at its caret.
    CHwpctrl m_control;

    std::string Path(const std::string& name) const { return m_folder / name; }

    CCaretStatus Status() { return m_control.GetDocument().GetCaretStatus(); }

    // Renders the caret as "paragraph:position", so a position can be compared as one string, e.g.
    // "0:0" at the document start.
    std::string CaretName()
    {
        CHwpPosition p = m_control.ReadCaretPosition();
        return std::to_string(p.paragraph) + ":" + std::to_string(p.position);
    }
};

// Builds numbered field names, e.g. Numbered("EXAM_AREA", 3) gives "EXAM_AREA{{3}}".
std::string Numbered(const std::string& name, int n)
{
    return name + "{{" + std::to_string(n) + "}}";
}

} // namespace

TEST_F(HwpPrimitivesTest, PutTextSplitsParagraphsAndKeepsTabs)
{
    PutText("", m_control); // an empty text changes nothing
    EXPECT_EQ(m_control.ModifiedFlag(), 0);
    EXPECT_EQ(m_control.GetDocument().GetPlainText(), "");
    // The "\r\n" splits the text into two paragraphs, which the plain text joins with "\n". The
    // tab stays inline as its own cell: in paragraph 1 the cells are '2', '.', tab, so cell 2 is
    // the Tab.
    PutText("1.\t첫째\r\n2.\t둘째", m_control);
    const CDocument& document = m_control.GetDocument();
    ASSERT_EQ(document.GetParagraphCount(), 2u);
    EXPECT_EQ(document.GetPlainText(), "1.\t첫째\n2.\t둘째");
    EXPECT_EQ(document.GetParagraph(1).cells[2].kind, InlineKind::Tab);
}

TEST_F(HwpPrimitivesTest, AddLineBreaksRunsBreakLineCountTimes)
{
    // Zero and negative counts both add nothing. The count is streamed into the message so a
    // failure shows which case it was.
    for (int count : {0, -1}) {
        AddLineBreaks(count, m_control);
        EXPECT_EQ(m_control.GetDocument().GetParagraph(0).cells.size(), 0u) << count;
    }
    AddLineBreaks(5, m_control);
    const auto& cells = m_control.GetDocument().GetParagraph(0).cells;
    EXPECT_EQ(cells.size(), 5u);
    EXPECT_TRUE(std::all_of(cells.begin(), cells.end(), [](const CCell& c) { return c.kind == InlineKind::LineBreak; }));
}

TEST_F(HwpPrimitivesTest, CollectHiddenAreasJoinsTheKeysUpToTheFirstGap)
{
    // The cases state the joining rules. Keys are read from area 0 upward until an index is
    // missing, and 's' and 'S' are dropped. An empty first key adds no leading comma, but a later
    // empty key still adds its separator. With no area 0, the result is empty.
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> areas;
        std::string expected;
    } cases[] = {
        {"gap after 1", {{0, "101"}, {1, "102"}, {3, "104"}}, "101,102"},
        {"s and S removed", {{0, "s12"}, {1, "S7"}}, "12,7"},
        {"empty first adds nothing", {{0, ""}, {1, "7"}}, "7"},
        {"only letters first", {{0, "sS"}, {1, "7"}}, "7"},
        {"empty later adds a lone comma", {{0, "12"}, {1, "ss"}, {2, "7"}}, "12,,7"},
        {"no area 0", {{1, "5"}}, ""},
        {"no areas", {}, ""},
    };
    for (const Case& c : cases) {
        // Each case saves and opens a fresh document, so areas from one case never carry into the
        // next.
        SaveFixture(MakeHiddenAreaDocument(c.areas), Path("areas.hwp"));
        ASSERT_TRUE(m_control.OpenDocument(Path("areas.hwp"), "", kDocumentOptions)) << c.name;
        EXPECT_EQ(CollectHiddenAreas(m_control), c.expected) << c.name;
    }
    // The caret is left in the last field found.
    SaveFixture(MakeHiddenAreaDocument({{0, "1"}, {1, "2"}}), Path("two.hwp"));
    ASSERT_TRUE(m_control.OpenDocument(Path("two.hwp"), "", kDocumentOptions));
    // Area 1 holds "2", and typing "9" afterwards gives "29". This shows the caret is left at the
    // end of the last field read.
    CollectHiddenAreas(m_control);
    PutText("9", m_control);
    EXPECT_EQ(m_control.ReadFieldText(Numbered("HIDDEN_AREA", 1)), "29");
}

TEST_F(HwpPrimitivesTest, BookmarkAtTheDocumentStartIsJumpedToFromAnywhere)
{
    SaveFixture(MakeHeaderDocument(120), Path("chapter.hwp"));
    ASSERT_TRUE(m_control.OpenDocument(Path("chapter.hwp"), "", kDocumentOptions));
    m_control.RunAction("MoveDocBegin");
    AddBookmark("u01-concept", m_control);
    m_control.RunAction("MoveDocEnd");
    // The steps below need a second page to exist.
    ASSERT_GE(Status().page, 2);
    // A second chapter's bookmark in the middle of page 2.
    int page2Paragraph = -1;
    // Scans the paragraphs with the caret at position 2 of each, and stops at the first one that
    // is on page 2 below its third line. This keeps the second bookmark away from the page start,
    // so the jump to the page start can be told apart from the bookmark itself.
    for (size_t p = 0; p < m_control.GetDocument().GetParagraphCount(); ++p) {
        m_control.MoveCaretToPosition({0, static_cast<int32_t>(p), 2});
        if (Status().page == 2 && Status().line > 3) {
            page2Paragraph = static_cast<int>(p);
            break;
        }
    }
    ASSERT_GE(page2Paragraph, 0);
    AddBookmark("u01-exam", m_control);

    m_control.RunAction("MoveDocEnd");
    JumpToBookmark("u01-concept", m_control);
    // The bookmark was added at the document start, so the jump lands on paragraph 0, position 0.
    EXPECT_EQ(CaretName(), "0:0");

    JumpToBookmark("u01-exam", m_control);
    EXPECT_EQ(Status().page, 2);
    EXPECT_EQ(Status().line, 1);
    CHwpPosition pageStart = m_control.ReadCaretPosition();
    EXPECT_LT(pageStart.paragraph, page2Paragraph);

    // A name without a bookmark still goes to the start of the caret's page.
    m_control.MoveCaretToPosition({0, page2Paragraph, 2});
    // The caret is moved back inside page 2 first, so an unknown name is shown to fall back to the
    // start of that same page.
    JumpToBookmark("no-such-chapter", m_control);
    EXPECT_EQ(m_control.ReadCaretPosition(), pageStart);
}

TEST_F(HwpPrimitivesTest, PlaceFloatingPictureWritesThePlacementItems)
{
    WriteFile(Path("qr.png"), MakePngBytes());
    PutText("QR ", m_control);
    PlaceFloatingPicture(Path("qr.png"), 9, 9, m_control);
    CHwpControlPtr picture = m_control.FirstControl();
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->ControlKind(), "gso");
    CHwpSetPtr properties = picture->ControlProperties();
    // The expected placement items, checked one by one by name. The test takes these values as
    // given and does not derive them.
    struct Item {
        const char* name;
        int32_t value;
    } items[] = {{"TreatAsChar", 1}, {"AffectsLine", 0}, {"VertRelTo", 3},   {"VertAlign", 0}, {"VertOffset", -1983},
                 {"HorzRelTo", 3},   {"HorzAlign", 0},   {"HorzOffset", -1983}, {"FlowWithText", 0}, {"AllowOverlap", 1},
                 {"ProtectSize", 1}, {"TextWrap", 2},    {"Lock", 1}};
    for (const Item& item : items)
        EXPECT_EQ(properties->GetItemValue(item.name).GetInteger(), item.value) << item.name;
    // Looks the placed object up by the control's object id. std::get throws if that object is not
    // a CPicture.
    const auto& placed = std::get<CPicture>(*m_control.GetDocument().FindObject(picture->GetObjectId()));
    EXPECT_NEAR(placed.width, 25.51, 0.01);

    // A missing picture places nothing.
    PlaceFloatingPicture(Path("missing.png"), 9, 9, m_control);
    // The object count stays at 1, the picture placed above.
    EXPECT_EQ(m_control.GetDocument().GetObjects().size(), 1u);
}

TEST_F(HwpPrimitivesTest, InsertHwpFileKeepsSectionsOnlyWithKeepOne)
{
    CDocument chapter = MakeTwoColumnDocument();
    chapter.InsertText("장 본문");
    SaveFixture(chapter, Path("chapter.hwp"));
    PutText("앞 장", m_control);
    // Adopting host shapes merges the chapter into the current section and paragraph, so "앞 장" and
    // "장 본문" run together with no break between them.
    InsertHwpFile(Path("chapter.hwp"), kInsertAdoptHostShapes, m_control);
    EXPECT_EQ(m_control.GetDocument().GetSectionCount(), 1);
    EXPECT_EQ(m_control.GetDocument().GetPlainText(), "앞 장장 본문");
    m_control.RunAction("MoveDocEnd");
    // Keeping the file's shapes brings the chapter's section along, giving a second section and a
    // second page.
    InsertHwpFile(Path("chapter.hwp"), kInsertKeepFileShapes, m_control);
    EXPECT_EQ(m_control.GetDocument().GetSectionCount(), 2);
    EXPECT_EQ(m_control.DocumentPageCount(), 2);
    // A missing file inserts nothing and the caller goes on.
    InsertHwpFile(Path("missing.hwp"), 0, m_control);
    EXPECT_EQ(m_control.GetDocument().GetSectionCount(), 2);
}

// Items laid out as the exam sections do: frames inserted at the end, their areas filled by
// instance, line breaks padding to the top of a column before the next frame.
TEST_F(HwpPrimitivesTest, ItemFramesAreFilledByInstanceAndPaddedToTheColumnTop)
{
    SaveFixture(MakeItemFrame(), Path("obj_format.hwp"));
    SaveFixture(MakeTextDocument("다음 글을 읽고 물음에 답하시오.\r\n(가) 첫째 문단\r\n(나) 둘째 문단"), Path("obj-exam.hwp"));
    SaveFixture(MakeTwoColumnDocument(), Path("section.hwp"));
    ASSERT_TRUE(m_control.OpenDocument(Path("section.hwp"), "", kDocumentOptions));

    const int items = 24;
    int padded = 0;
    for (int i = 0; i < items; ++i) {
        if (i == 0) {
            m_control.RunAction("MoveDocBegin");
        } else {
            for (int added = 0;;) {
                m_control.RunAction("MoveDocEnd");
                int32_t count, section, page, column, line, position;
                int16_t overwrite;
                std::string text;
                m_control.QueryCaretStatus(count, section, page, column, line, position, overwrite, text);
                if (added == 6 || line == 1)
                    break;
                m_control.RunAction("MoveDocEnd");
                AddLineBreaks(1, m_control);
                m_control.RunAction("MoveDocEnd");
                ++added;
                ++padded;
            }
            m_control.RunAction("MoveDocEnd");
        }
        InsertHwpFile(Path("obj_format.hwp"), kInsertAdoptHostShapes, m_control);
        // Each fill is guarded by GoToField, so a field that is not found is left empty rather
        // than written at some other caret position.
        if (m_control.GoToField(Numbered("EXAM_AREA", i), kIntoField, kFieldStart, kKeepFieldText))
            InsertHwpFile(Path("obj-exam.hwp"), kInsertAdoptHostShapes, m_control);
        char number[8];
        // "%02d" pads to two digits: index 0 gives "01" and index 9 gives "10". The eight-byte
        // buffer holds these with room to spare.
        std::snprintf(number, sizeof number, "%02d", i + 1);
        if (m_control.GoToField(Numbered("EXAM_NO_AREA", i), kIntoField, kFieldStart, kKeepFieldText))
            PutText(number, m_control);
        if (m_control.GoToField(Numbered("HIDDEN_AREA", i), kIntoField, kFieldStart, kKeepFieldText))
            PutText(std::to_string(500 + i), m_control);
    }
    // At least one break must have been added, or the padding path went untested.
    EXPECT_GT(padded, 0);
    for (int i = 0; i < items; ++i) {
        EXPECT_EQ(m_control.ReadFieldText(Numbered("EXAM_AREA", i)),
                  "다음 글을 읽고 물음에 답하시오.\r\n(가) 첫째 문단\r\n(나) 둘째 문단");
        EXPECT_EQ(m_control.ReadFieldText(Numbered("HIDDEN_AREA", i)), std::to_string(500 + i));
    }
    EXPECT_EQ(m_control.ReadFieldText(Numbered("EXAM_NO_AREA", 9)), "10");
    EXPECT_EQ(m_control.ReadFieldText(Numbered("EXAM_NO_AREA", 0)), "01");
    EXPECT_GE(m_control.DocumentPageCount(), 2);

    // The section round-trips through its file with every filled instance.
    ASSERT_TRUE(m_control.SaveDocument(Path("built.hwp"), kDocumentFormat));
    // A separate control, so the reopened text is compared against the live document and not
    // against itself.
    CHwpctrl reopened;
    ASSERT_TRUE(reopened.OpenDocument(Path("built.hwp"), "", kDocumentOptions));
    EXPECT_EQ(reopened.GetDocument().GetPlainText(), m_control.GetDocument().GetPlainText());
    // The keys 500, 501 and 502 take four characters each with their commas, so the first 12
    // characters cover the first three items.
    EXPECT_EQ(CollectHiddenAreas(reopened).substr(0, 12), "500,501,502,");
}
