/*
 * Tests the control's document-level operations, each on a fresh control in its own temporary
 * folder. They cover option parsing, open, load, save and the deferred open, with their failure
 * paths. They also cover actions at the caret, pagination, fields, file insertion, paragraph
 * shape, caret status, pictures, settings, tool bars, rendering and printing. The helpers insert
 * text through the "InsertText" action and read the caret's line or column from QueryCaretStatus.
 * Tests that set environment variables through CScopedEnvironment call ReloadSettings so the
 * settings read them.
 */
#include "DocumentFixtures.h"

#include "docengine/DocumentFile.h"
#include "platform/hwpctrl/Hwpctrl.h"
#include "platform/settings/Settings.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>

namespace {

// Semicolon-separated key:value pairs, parsed by ParseDocumentOptions, with all three known
// options given.
constexpr char kOptions[] = "suspendpassword:true;forceopen:true;lock:false";

class HwpctrlTest : public CIsolatedFolderTest {
protected:
    CTempFolder m_folder;
    CHwpctrl m_control;

    std::string Path(const std::string& name) const { return m_folder / name; }

    void InsertText(const std::string& text)
    {
        CHwpActionPtr action = m_control.NewAction("InsertText");
        ASSERT_TRUE(action);
        CHwpSetPtr set = action->MakeParameterSet();
        set->PutItemValue("Text", text);
        ASSERT_EQ(action->ApplyParameters(set), 1);
    }

    // QueryCaretStatus fills eight outputs, and only the line is returned here. A failed query is
    // recorded but the function still returns.
    int32_t CaretLine()
    {
        int32_t count, section, page, column, line, position;
        int16_t overwrite;
        std::string text;
        EXPECT_TRUE(m_control.QueryCaretStatus(count, section, page, column, line, position, overwrite, text));
        return line;
    }

    // The same query as CaretLine, but this one returns the column.
    int32_t CaretColumn()
    {
        int32_t count, section, page, column, line, position;
        int16_t overwrite;
        std::string text;
        m_control.QueryCaretStatus(count, section, page, column, line, position, overwrite, text);
        return column;
    }
};

} // namespace

// Missing options read as false. The last case shows that spaces around keys and values are
// trimmed. It also shows that unknown keys, empty entries and entries without a colon are skipped.
TEST(DocumentOptions, ParsesKnownOptionsAndIgnoresTheRest)
{
    struct Case {
        const char* text;
        bool suspendPassword, forceOpen, lock;
    } cases[] = {
        {"suspendpassword:true;forceopen:true;lock:false", true, true, false},
        {"", false, false, false},
        {"lock:true", false, false, true},
        {" forceopen : true ;unknown:7;;noColon;suspendpassword:false", false, true, false},
    };
    for (const Case& c : cases) {
        CDocumentOptions options = ParseDocumentOptions(c.text);
        EXPECT_EQ(options.suspendPassword, c.suspendPassword) << c.text;
        EXPECT_EQ(options.forceOpen, c.forceOpen) << c.text;
        EXPECT_EQ(options.lock, c.lock) << c.text;
    }
}

// Saving clears the modified flag, and opening the saved file leaves it clear. Both OpenDocument
// and LoadDocument with an explicit format give back the same text.
TEST_F(HwpctrlTest, SaveOpenAndLoadRoundTripTheDocument)
{
    InsertText("첫 문단\r\n둘째\t문단");
    EXPECT_EQ(m_control.ModifiedFlag(), 1);
    ASSERT_TRUE(m_control.SaveDocument(Path("a.hwp"), "HWP"));
    EXPECT_EQ(m_control.ModifiedFlag(), 0);
    std::string text = m_control.GetDocument().GetPlainText();

    // ResetDocument(1) leaves an empty document.
    m_control.ResetDocument(1);
    EXPECT_EQ(m_control.GetDocument().GetPlainText(), "");
    ASSERT_TRUE(m_control.OpenDocument(Path("a.hwp"), "", kOptions));
    EXPECT_EQ(m_control.GetDocument().GetPlainText(), text);
    EXPECT_EQ(m_control.ModifiedFlag(), 0);
    m_control.ResetDocument(0);
    ASSERT_TRUE(m_control.LoadDocument(Path("a.hwp"), "HWP"));
    EXPECT_EQ(m_control.GetDocument().GetPlainText(), text);
}

// A truncated file, an empty file, a missing file and a non-document file all fail. So do a valid
// file under the wrong format and an insert of a non-document. In each case the current text stays
// as it was.
TEST_F(HwpctrlTest, FailedOpensKeepTheDocumentAndFailedSavesWriteNothing)
{
    InsertText("그대로");
    WriteFile(Path("foreign.hwp"), "this is not a document");
    SaveFixture(MakeTextDocument("x"), Path("good.hwp"));
    std::string good = ReadFile(Path("good.hwp"));
    WriteFile(Path("truncated.hwp"), good.substr(0, good.size() / 2));
    WriteFile(Path("empty.hwp"), "");
    EXPECT_FALSE(m_control.OpenDocument(Path("truncated.hwp"), "", kOptions));
    EXPECT_FALSE(m_control.LoadDocument(Path("empty.hwp"), "HWP"));
    EXPECT_FALSE(m_control.OpenDocument(Path("missing.hwp"), "", kOptions));
    EXPECT_FALSE(m_control.OpenDocument(Path("foreign.hwp"), "", kOptions));
    EXPECT_FALSE(m_control.OpenDocument(Path("good.hwp"), "DOCX", kOptions));
    EXPECT_FALSE(m_control.InsertDocument(Path("foreign.hwp"), "", kOptions));
    EXPECT_EQ(m_control.GetDocument().GetPlainText(), "그대로");

    // A save into a missing folder or in an unsupported format fails, writes no file and leaves
    // the modified flag at 1.
    EXPECT_FALSE(m_control.SaveDocument(Path("no-such-folder/a.hwp"), "HWP"));
    EXPECT_FALSE(m_control.SaveDocument(Path("b.hwp"), "TXT"));
    EXPECT_FALSE(PathExists(Path("b.hwp")));
    EXPECT_EQ(m_control.ModifiedFlag(), 1);
}

// OpenDocumentWhenUsed reads the file at once, but the document replaces the current one only at
// the next use. Typing goes in front of its text, a reset discards it, and a later open replaces
// it. A failed open after it keeps it.
TEST_F(HwpctrlTest, ADocumentOpenedWhenUsedIsTheDocumentOfTheNextUse)
{
    SaveFixture(MakeTextDocument("나중에 연다"), Path("later.hwp"));
    SaveFixture(MakeTextDocument("다른 문서"), Path("other.hwp"));
    WriteFile(Path("foreign.hwp"), "this is not a document");
    struct CCase {
        const char* name;
        std::function<void()> next; // what the control is asked after the deferred open
        std::string text;           // the document it holds then
    };
    const CCase cases[] = {
        {"read", [] {}, "나중에 연다"},
        {"typed into", [&] { InsertText("앞 "); }, "앞 나중에 연다"},
        {"reset", [&] { m_control.ResetDocument(1); }, ""},
        {"opened over", [&] { ASSERT_TRUE(m_control.OpenDocument(Path("other.hwp"), "", kOptions)); }, "다른 문서"},
        {"a failed open over it", [&] { EXPECT_FALSE(m_control.OpenDocument(Path("foreign.hwp"), "", kOptions)); },
         "나중에 연다"},
    };
    for (const CCase& c : cases) {
        m_control.ResetDocument(1);
        InsertText("그 전");
        // The file is written again on each pass because every pass deletes it.
        WriteFile(Path("taken.hwp"), ReadFile(Path("later.hwp")));
        m_control.OpenDocumentWhenUsed(Path("taken.hwp"), "", kOptions);
        // The file may go at once: its content was read.
        std::remove(Path("taken.hwp").c_str());
        // Each case then makes its own next call on the control.
        c.next();
        EXPECT_EQ(m_control.GetDocument().GetPlainText(), c.text) << c.name;
    }
    // A document that does not load leaves the one before, as a failed open does.
    m_control.ResetDocument(1);
    InsertText("그대로");
    // Deferred opens of a non-document file and of a missing file both leave the earlier document
    // and its one page.
    m_control.OpenDocumentWhenUsed(Path("foreign.hwp"), "", kOptions);
    m_control.OpenDocumentWhenUsed(Path("missing.hwp"), "", kOptions);
    EXPECT_EQ(m_control.GetDocument().GetPlainText(), "그대로");
    EXPECT_EQ(m_control.DocumentPageCount(), 1);
}

// "\r\n" splits the text into two paragraphs. The tab becomes its own cell, a Tab at index 1 right
// after "가", and reads back as "\t".
TEST_F(HwpctrlTest, InsertedTextStartsParagraphsAtLineEndsAndKeepsTabs)
{
    InsertText("가\t나\r\n다");
    const CDocument& document = m_control.GetDocument();
    ASSERT_EQ(document.GetParagraphCount(), 2u);
    EXPECT_EQ(document.GetParagraph(0).cells[1].kind, InlineKind::Tab);
    EXPECT_EQ(document.GetPlainText(), "가\t나\n다");
}

// Traced from "ab": Delete at the start removes "a". BreakLine at the end appends a break that
// DeleteBack removes again. At the document begin DeleteBack has nothing before it and reports
// false. An unknown action name also reports false.
TEST_F(HwpctrlTest, RunActionEditsAtTheCaret)
{
    InsertText("ab");
    struct Case {
        const char* action;
        bool result;
        const char* text;
    } cases[] = {
        {"MoveDocBegin", true, "ab"}, {"Delete", true, "b"},        {"InsertSpace", true, " b"},
        {"MoveDocEnd", true, " b"},   {"BreakLine", true, " b\n"},  {"DeleteBack", true, " b"},
        {"BreakPara", true, " b\n"},  {"MoveDocBegin", true, " b\n"}, {"DeleteBack", false, " b\n"},
        {"NoSuchAction", false, " b\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_control.RunAction(c.action), c.result) << c.action;
        EXPECT_EQ(m_control.GetDocument().GetPlainText(), c.text) << c.action;
    }
}

// After BreakPage the document end is on the new page, so DeleteBack there removes the page break
// and the page with it.
TEST_F(HwpctrlTest, BreakPageAddsAPageAndDeleteBackRemovesIt)
{
    InsertText("한 쪽");
    EXPECT_EQ(m_control.DocumentPageCount(), 1);
    m_control.RunAction("MoveDocEnd");
    m_control.RunAction("BreakPage");
    EXPECT_EQ(m_control.DocumentPageCount(), 2);
    m_control.RunAction("MoveDocEnd");
    m_control.RunAction("DeleteBack");
    EXPECT_EQ(m_control.DocumentPageCount(), 1);
}

// The loop stops as soon as a third page appears, with a cap of 200 insertions. The page count is
// checked never to shrink along the way, and the final check needs exactly 3 pages.
TEST_F(HwpctrlTest, PageCountGrowsWhenTextOverflows)
{
    int32_t pages = m_control.DocumentPageCount();
    EXPECT_EQ(pages, 1);
    for (int i = 0; i < 200 && pages < 3; ++i) {
        InsertText("넘치는 본문 한 문단입니다. Some Latin words follow the Korean text.\r\n");
        int32_t now = m_control.DocumentPageCount();
        EXPECT_GE(now, pages);
        pages = now;
    }
    EXPECT_EQ(pages, 3);
}

// GoToField with kIntoField and kKeepFieldText puts the caret at the start or end of the existing
// text, which yields "<old>". kIntoFieldText with kReplaceFieldText makes the next insert replace
// the text.
TEST_F(HwpctrlTest, GoToFieldFlagsChooseWhereTheCaretGoesAndWhetherTheTextIsReplaced)
{
    CDocument document = MakeTextDocument("앞 ");
    document.InsertField("name");
    document.InsertText("old");
    SaveFixture(document, Path("field.hwp"));
    ASSERT_TRUE(m_control.OpenDocument(Path("field.hwp"), "", kOptions));

    ASSERT_TRUE(m_control.GoToField("name", kIntoField, kFieldStart, kKeepFieldText));
    InsertText("<");
    ASSERT_TRUE(m_control.GoToField("name", kIntoField, kFieldEnd, kKeepFieldText));
    InsertText(">");
    EXPECT_EQ(m_control.ReadFieldText("name"), "<old>");
    ASSERT_TRUE(m_control.GoToField("name", kIntoFieldText, kFieldStart, kReplaceFieldText));
    InsertText("new\r\ntext");
    // ReadFieldText gives paragraph breaks back as "\r\n", unlike GetPlainText's "\n".
    EXPECT_EQ(m_control.ReadFieldText("name"), "new\r\ntext");
    // "{{0}}" names the first instance, which is the same one the bare name reaches.
    EXPECT_EQ(m_control.ReadFieldText("name{{0}}"), "new\r\ntext");

    // Only one "name" field exists, so instance 1 is refused.
    EXPECT_FALSE(m_control.GoToField("name{{1}}", kIntoField, kFieldEnd, kKeepFieldText));
    EXPECT_FALSE(m_control.GoToField("missing", kIntoFieldText, kFieldStart, kReplaceFieldText));
    EXPECT_EQ(m_control.ReadFieldText("missing"), "");
}

// The header field has one instance per page, addressed as "{{n}}" with n counting from 0.
// Instance `pages` is past the last one. Text filled into each instance is read back from a second
// control that reopens the saved file.
TEST_F(HwpctrlTest, HeaderFieldsHaveOneInstancePerPageThatSurvivesSaving)
{
    SaveFixture(MakeHeaderDocument(150), Path("headers.hwp"));
    ASSERT_TRUE(m_control.OpenDocument(Path("headers.hwp"), "", kOptions));
    int32_t pages = m_control.DocumentPageCount();
    ASSERT_GE(pages, 3);
    for (int32_t n = 0; n < pages; ++n) {
        std::string name = "section_name{{" + std::to_string(n) + "}}";
        ASSERT_TRUE(m_control.GoToField(name, kIntoFieldText, kFieldStart, kReplaceFieldText)) << name;
        InsertText("쪽 " + std::to_string(n + 1));
    }
    EXPECT_FALSE(m_control.GoToField("section_name{{" + std::to_string(pages) + "}}", kIntoFieldText, kFieldStart, kReplaceFieldText));
    ASSERT_TRUE(m_control.SaveDocument(Path("filled.hwp"), "HWP"));
    CHwpctrl reopened;
    ASSERT_TRUE(reopened.OpenDocument(Path("filled.hwp"), "", kOptions));
    for (int32_t n = 0; n < pages; ++n)
        EXPECT_EQ(reopened.ReadFieldText("section_name{{" + std::to_string(n) + "}}"), "쪽 " + std::to_string(n + 1));
}

// With keep flags of 1 the source's section comes along, giving two sections, and the inserted
// text keeps its own shape. With 0 there is one section and the text takes the bold typing shape
// of the document.
TEST_F(HwpctrlTest, InsertFileHonoursItsKeepFlags)
{
    CDocument source = MakeTwoColumnDocument();
    source.InsertText("끼울 글");
    SaveFixture(source, Path("source.hwp"));

    for (int keep : {0, 1}) {
        CHwpctrl control;
        CCharShape bold;
        bold.bold = true;
        // The typing shape is bold, so "본문 " and anything inserted without its own shape are bold.
        control.GetDocument().SetTypingCharShape(bold);
        control.GetDocument().InsertText("본문 ");
        CHwpActionPtr action = control.NewAction("InsertFile");
        CHwpSetPtr set = control.NewParameterSet("InsertFile");
        set->PutItemValue("FileName", Path("source.hwp"));
        set->PutItemValue("FileFormat", "HWP");
        set->PutItemValue("KeepSection", keep);
        set->PutItemValue("KeepCharshape", keep);
        set->PutItemValue("KeepParashape", keep);
        ASSERT_EQ(action->ApplyParameters(set), 1) << keep;

        const CDocument& document = control.GetDocument();
        EXPECT_EQ(document.GetSectionCount(), keep ? 2 : 1) << keep;
        const CParagraph& last = document.GetParagraph(document.GetParagraphCount() - 1);
        ASSERT_FALSE(last.cells.empty());
        EXPECT_EQ(document.GetCharShape(last.cells.back().charShape).bold, keep == 0) << keep;
    }
}

TEST_F(HwpctrlTest, ParagraphShapeSetsLineSpacingOfTheCaretParagraph)
{
    InsertText("줄 간격");
    CHwpActionPtr action = m_control.NewAction("ParagraphShape");
    CHwpSetPtr set = m_control.NewParameterSet("ParaShape");
    // Filling defaults gives line spacing type 0 and spacing 160.
    ASSERT_EQ(action->FillDefaults(set), 1);
    EXPECT_EQ(set->GetItemValue("LineSpacingType").GetInteger(), 0);
    EXPECT_EQ(set->GetItemValue("LineSpacing").GetInteger(), 160);
    set->PutItemValue("LineSpacingType", 0);
    set->PutItemValue("LineSpacing", 60);
    ASSERT_EQ(action->ApplyParameters(set), 1);
    EXPECT_EQ(m_control.GetDocument().GetParagraph(0).shape.lineSpacing, 60);

    // Type 9 is refused. Type 1 with spacing 0 is also refused. Neither refusal changes the
    // paragraph, which keeps 60.
    set->PutItemValue("LineSpacingType", 9);
    EXPECT_EQ(action->ApplyParameters(set), 0);
    set->PutItemValue("LineSpacingType", 1);
    set->PutItemValue("LineSpacing", 0);
    EXPECT_EQ(action->ApplyParameters(set), 0);
    EXPECT_EQ(m_control.GetDocument().GetParagraph(0).shape.lineSpacing, 60);
}

// Caret line, column, page and section all count from 1. Line breaks are added until the caret
// moves to the second column, then until it leaves that column. The counts of 500 and 1000 stop
// the loops if the column never changes.
TEST_F(HwpctrlTest, CaretLineIsOneAtTheTopOfANewColumnAndPage)
{
    SaveFixture(MakeTwoColumnDocument(), Path("columns.hwp"));
    ASSERT_TRUE(m_control.OpenDocument(Path("columns.hwp"), "", kOptions));
    EXPECT_EQ(CaretLine(), 1);
    InsertText("첫 줄");
    m_control.RunAction("BreakLine");
    EXPECT_EQ(CaretLine(), 2);
    int lines = 2;
    while (CaretColumn() == 1 && lines < 500) {
        m_control.RunAction("BreakLine");
        ++lines;
    }
    ASSERT_EQ(CaretColumn(), 2);
    EXPECT_EQ(CaretLine(), 1);
    InsertText("둘째 단");
    m_control.RunAction("BreakLine");
    EXPECT_EQ(CaretLine(), 2);
    while (CaretColumn() == 2 && lines < 1000) {
        m_control.RunAction("BreakLine");
        ++lines;
    }
    int32_t count, section, page, column, line, position;
    int16_t overwrite;
    std::string text;
    ASSERT_TRUE(m_control.QueryCaretStatus(count, section, page, column, line, position, overwrite, text));
    EXPECT_EQ(page, 2);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(section, 1);
}

TEST_F(HwpctrlTest, PictureByPathIsEmbeddedSoTheSavedFileStandsAlone)
{
    std::string png = MakePngBytes();
    WriteFile(Path("qr code.png"), png);
    InsertText("그림 ");
    // The last two arguments are the size. The saved width 9 × 72 / 25.4 ≈ 25.51 is that size
    // taken from millimetres to points.
    CHwpControlPtr picture = m_control.PlacePicture(Path("qr code.png"), true, 1, false, false, 0, 9, 9);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->ControlKind(), "gso");
    ASSERT_TRUE(m_control.SaveDocument(Path("picture.hwp"), "HWP"));
    // The source picture is deleted before loading, so the loaded bytes must come from inside the
    // saved file.
    std::remove(Path("qr code.png").c_str());

    auto loaded = LoadDocumentFile(Path("picture.hwp"));
    ASSERT_TRUE(loaded) << loaded.GetError().message;
    ASSERT_EQ(loaded->GetObjects().size(), 1u);
    // std::get throws if the stored object is not a CPicture.
    const auto& stored = std::get<CPicture>(loaded->GetObjects().begin()->second);
    EXPECT_EQ(std::string(stored.bytes->begin(), stored.bytes->end()), png);
    EXPECT_NEAR(stored.width, 9 * 72 / 25.4, 0.01);

    // A file address names the same file; a picture's own size is taken without a size.
    WriteFile(Path("b c.png"), png);
    CHwpControlPtr natural = m_control.PlacePicture("file://" + Path("b%20c.png"), true, 0, false, false, 0, 0, 0);
    ASSERT_TRUE(natural);
    const auto& placed = std::get<CPicture>(*m_control.GetDocument().FindObject(natural->GetObjectId()));
    EXPECT_DOUBLE_EQ(placed.width, 3.0);
    EXPECT_DOUBLE_EQ(placed.height, 2.25);
}

// Without a bound fetcher, an http address fails. A file that is not a picture and a missing file
// also fail, and none of them places an object. Once a fetcher is bound, the address is handed to
// it unchanged and its bytes are placed.
TEST_F(HwpctrlTest, PicturesFromAddressesGoThroughTheBoundFetcher)
{
    std::string png = MakePngBytes();
    EXPECT_FALSE(m_control.PlacePicture("http://127.0.0.1:1/qr.png", true, 1, false, false, 0, 9, 9));
    WriteFile(Path("text.png"), "not a picture");
    EXPECT_FALSE(m_control.PlacePicture(Path("text.png"), true, 1, false, false, 0, 9, 9));
    EXPECT_FALSE(m_control.PlacePicture(Path("missing.png"), true, 1, false, false, 0, 9, 9));
    EXPECT_TRUE(m_control.GetDocument().GetObjects().empty());

    std::string asked;
    m_control.SetPictureFetcher([&](const std::string& address) -> Result<std::vector<uint8_t>> {
        asked = address;
        return std::vector<uint8_t>(png.begin(), png.end());
    });
    EXPECT_TRUE(m_control.PlacePicture("http://files.example/qr/7.png", true, 1, false, false, 0, 9, 9));
    EXPECT_EQ(asked, "http://files.example/qr/7.png");
}

TEST_F(HwpctrlTest, PropertiesAndSettings)
{
    // KESTRIN_CONTROL_VERSION overrides the reported version once ReloadSettings runs. The second
    // ReloadSettings, after the scoped variable is gone, brings the default back.
    EXPECT_GT(m_control.ControlVersion(), 0x8000000);
    {
        CScopedEnvironment version("KESTRIN_CONTROL_VERSION", "1000");
        ReloadSettings();
        EXPECT_EQ(m_control.ControlVersion(), 1000);
    }
    ReloadSettings();

    InsertText("x");
    m_control.SetModifiedFlag(0);
    EXPECT_EQ(m_control.ModifiedFlag(), 0);
    m_control.SetModifiedFlag(1);
    EXPECT_EQ(m_control.ModifiedFlag(), 1);

    CHwpSetPtr view = m_control.NewParameterSet("ViewProperties");
    view->PutItemValue("ZoomType", 2);
    m_control.SetViewSettings(view);
    view->PutItemValue("ZoomType", 5); // the control keeps what was written
    // The control keeps a copy of the set it was given, so writing 5 afterwards does not reach it.
    EXPECT_EQ(m_control.ViewSettings()->GetItemValue("ZoomType").GetInteger(), 2);
    CHwpSetPtr engine = m_control.NewParameterSet("EngineProperties");
    engine->PutItemValue("ShowGuildLines", 1);
    m_control.SetEngineSettings(engine);
    EXPECT_EQ(m_control.EngineSettings()->GetItemValue("ShowGuildLines").GetInteger(), 1);
    // Unknown set and action names give null.
    EXPECT_FALSE(m_control.NewParameterSet("NoSuchSet"));
    EXPECT_FALSE(m_control.NewAction("NoSuchAction"));

    EXPECT_TRUE(m_control.AddToolBar(-1, "TOOLBAR_MENU"));
    EXPECT_TRUE(m_control.AddToolBar(-1, "TOOLBAR_STANDARD"));
    // An unknown tool bar name is refused, and GetToolBars lists the added bars in the order they
    // were added.
    EXPECT_FALSE(m_control.AddToolBar(-1, "TOOLBAR_NONE"));
    EXPECT_TRUE(m_control.SetToolBarVisible(1));
    EXPECT_EQ(m_control.GetToolBars(), (std::vector<std::string>{"TOOLBAR_MENU", "TOOLBAR_STANDARD"}));
    EXPECT_TRUE(m_control.IsToolBarVisible());
    EXPECT_TRUE(m_control.AttachPathModule("FilePathCheckDLL", "FilePathCheckerModule"));
}

TEST_F(HwpctrlTest, RendersPagesToBmpAndPdf)
{
    InsertText("그림으로 바꿀 쪽");
    m_control.RunAction("BreakPage");
    InsertText("둘째 쪽");
    ASSERT_TRUE(m_control.RenderPageImage(Path("page.bmp"), 0, 180, 24, "bmp"));
    std::string bmp = ReadFile(Path("page.bmp"));
    ASSERT_GT(bmp.size(), 26u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    int32_t width = 0;
    std::memcpy(&width, bmp.data() + 18, 4);
    EXPECT_EQ(width, 1488); // A4 at 180 dots per inch
    EXPECT_FALSE(m_control.RenderPageImage(Path("none.bmp"), 2, 180, 24, "bmp"));
    EXPECT_FALSE(PathExists(Path("none.bmp")));

    ASSERT_TRUE(m_control.SaveDocumentAs(Path("book.pdf"), "PDF", ""));
    // pdfinfo runs through the shell, and grep -q exits 0 only if the PDF reports exactly 2 pages.
    std::string pdfinfo = "pdfinfo '" + Path("book.pdf") + "' | grep -q '^Pages: *2$'";
    EXPECT_EQ(std::system(pdfinfo.c_str()), 0);
}

TEST_F(HwpctrlTest, PrintingIsRefusedWhileLockedAndWritesThePrintFolderHeadless)
{
    CTempFolder prints;
    // With KESTRIN_HEADLESS set, a print writes a file into the print folder given here.
    CScopedEnvironment folder("KESTRIN_PRINT_FOLDER", prints.Path());
    CScopedEnvironment headless("KESTRIN_HEADLESS", "1");
    ReloadSettings();
    InsertText("인쇄");
    m_control.SetCommandLock("Print", 1);
    m_control.SetCommandLock("PrintToImage", 1);
    // While "Print" is locked, both SendToPrinter and the user command are refused and the folder
    // stays empty.
    EXPECT_FALSE(m_control.SendToPrinter());
    EXPECT_FALSE(m_control.RunUserCommand("Print"));
    EXPECT_TRUE(ListFolder(prints.Path()).empty());
    // Exports are the program's own and stay open while the view's picture command is locked.
    EXPECT_TRUE(m_control.RenderPageImage(Path("p.bmp"), 0, 96, 24, "bmp"));

    m_control.SetCommandLock("Print", 0);
    // Once unlocked, a single print leaves exactly one file in the folder.
    EXPECT_TRUE(m_control.SendToPrinter());
    EXPECT_EQ(ListFolder(prints.Path()).size(), 1u);
    ReloadSettings();
}
