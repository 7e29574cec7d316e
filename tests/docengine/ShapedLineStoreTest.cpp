// Lines kept from an earlier run must lay a document out exactly as shaping it does, only
// for paragraphs that are shaped from the same things, and a damaged or foreign store file
// must cost nothing but the lines it held.

#include "docengine/Document.h"
#include "docengine/ShapedLineStore.h"
#include "docengine/Utf8.h"

#include "LayoutDescription.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The key every store in these tests is opened with; a store opened with another key, such as {9,
// 9} below, does not read these lines.
constexpr CShapingKey kFingerprint{0x1234, 0x5678};

// Hangul, Latin letters with digits and punctuation, and a tab, so lines break and are shaped
// across several scripts.
const char* const kSentences[] = {
    "우리 조상들은 자연과 더불어 살아가는 지혜를 지니고 있었다. ",
    "The quick brown fox jumps over the lazy dog, 1234567890. ",
    "다음 글을 읽고\t물음에 답하시오. ",
};

// Paragraphs in two char shapes, with tabs, an inline picture and a numbered paragraph, in
// two sections of different widths: a model whose every part changes some line breaks.
CDocumentModel MakeModel()
{
    // The empty model supplies char shape 0 and the first section; the gothic shape is pushed
    // after it as shape 1.
    CDocumentModel model = MakeEmptyDocumentModel();
    CCharShape gothic;
    gothic.fontFamily = "NanumGothic";
    gothic.size = 11;
    model.charShapes.push_back(gothic);
    CPicture picture;
    picture.width = 120;
    picture.height = 40;
    picture.format = "png";
    CParagraphList paragraphs;
    for (int i = 0; i < 90; ++i) {
        CParagraph paragraph;
        paragraph.version = NextParagraphVersion();
        // Each paragraph opens with its index and ". ", followed by i % 4 + 1 sentences taken in
        // turn from index i; even paragraphs use shape 0 and odd ones shape 1. For i = 5: "5. ",
        // then kSentences[2] and kSentences[0], all in shape 1.
        for (char code : std::to_string(i) + ". ")
            paragraph.cells.push_back({InlineKind::Text, static_cast<uint16_t>(i % 2), uint32_t(code)});
        for (int s = 0; s <= i % 4; ++s) {
            // A tab becomes a Tab cell with value 0 instead of a text cell.
            for (char32_t code : DecodeUtf8(kSentences[(i + s) % 3]))
                paragraph.cells.push_back(
                    {code == '\t' ? InlineKind::Tab : InlineKind::Text, static_cast<uint16_t>(i % 2), code == '\t' ? 0 : uint32_t(code)});
        }
        // Paragraphs 3, 13, …, 83 get a 120 x 40 picture as their sixth cell, each one a new
        // object under the next free id.
        if (i % 10 == 3) {
            const uint32_t id = model.nextObjectId++;
            model.objects.emplace(id, picture);
            paragraph.cells.insert(paragraph.cells.begin() + 5, CCell{InlineKind::Picture, 0, id});
        }
        // Paragraphs 7, 17, …, 87 get a right tab stop at 150 with a dot leader.
        if (i % 10 == 7)
            paragraph.shape.tabStops = {{150, TabAlign::Right, TabLeader::Dot}};
        paragraphs.push_back(std::move(paragraph));
    }
    // Paragraph 0 keeps the empty model's section. From paragraph 60 on, a copy with a left margin
    // 80 points wider narrows the text column.
    paragraphs[0].sectionStart = model.paragraphs[0].sectionStart;
    auto narrow = std::make_shared<CSection>(*paragraphs[0].sectionStart);
    narrow->geometry.marginLeft += 80;
    paragraphs[60].sectionStart = narrow;
    model.paragraphs = std::move(paragraphs);
    return model;
}

// Applies `change` to the model before the document is made. If creation fails, the test is marked
// failed and an empty document is returned so the case can go on.
CDocument MakeDocument(const std::function<void(CDocumentModel&)>& change = {})
{
    CDocumentModel model = MakeModel();
    if (change)
        change(model);
    auto document = CDocument::CreateFromModel(std::move(model));
    EXPECT_TRUE(document) << (document ? "" : document.GetError().message);
    return document ? std::move(*document) : CDocument();
}

// Lays the document out with the process's store as it is now.
std::vector<std::string> LaidOut(CDocument document)
{
    // Needing more than two pages makes the comparisons cover page breaks and not just one page.
    EXPECT_GT(document.GetPageCount(), 2);
    return DescribeLayout(document);
}

class ShapedLineStoreTest : public ::testing::Test {
protected:
    // Leaves no store installed for the process once a test ends, so the next test starts without
    // one.
    ~ShapedLineStoreTest() override { UseShapedLineStore(nullptr); }

    std::string StorePath() const { return m_folder / "cache/kestrin/shaped-lines"; }

    // The store of the file as it is now, used by the layouts from here on.
    std::shared_ptr<CShapedLineStore> UseStore(const CShapingKey& fingerprint = kFingerprint)
    {
        // Installs the store for all later layouts; callers keep the pointer to read its count or
        // to save it.
        auto store = CShapedLineStore::Open(StorePath(), fingerprint);
        UseShapedLineStore(store);
        return store;
    }

    // A store file with the lines of the plain document.
    size_t FillStore()
    {
        // Lays the plain document out into a store opened from the file, writes the store back,
        // uninstalls it and returns how many entries it holds.
        auto store = UseStore();
        LaidOut(MakeDocument());
        EXPECT_TRUE(store->Save());
        UseShapedLineStore(nullptr);
        return store->Count();
    }

    CTempFolder m_folder;
};

} // namespace

TEST_F(ShapedLineStoreTest, LinesReadBackLayTheDocumentOutAsShapingDoes)
{
    // Taken before the store is filled, so this is the layout from shaping alone.
    const std::vector<std::string> shaped = LaidOut(MakeDocument());
    const size_t stored = FillStore();
    ASSERT_GT(stored, 80u);

    auto store = UseStore();
    // A fresh open reads the saved file back with the same count.
    EXPECT_EQ(store->Count(), stored);
    CDocument document = MakeDocument();
    EXPECT_GT(document.GetPageCount(), 2);
    EXPECT_EQ(DescribeLayout(document), shaped);
    // Every paragraph's lines were found: none was shaped and added.
    EXPECT_EQ(store->Count(), stored);

    // An edit and the pages drawn after it shape what they need again.
    ASSERT_TRUE(document.MoveCaretTo({30, 4}));
    document.InsertText("가나다라마바사아자차카타파하 ");
    CDocument scratch = MakeDocument();
    ASSERT_TRUE(scratch.MoveCaretTo({30, 4}));
    scratch.InsertText("가나다라마바사아자차카타파하 ");
    UseShapedLineStore(nullptr);
    EXPECT_EQ(DescribeLayout(document), LaidOut(std::move(scratch)));
}

TEST_F(ShapedLineStoreTest, ParagraphsShapedFromSomethingElseAreShapedAnew)
{
    const size_t stored = FillStore();
    ASSERT_GT(stored, 0u);
    // The pages of the unchanged model, laid out with no store installed, since FillStore
    // uninstalls its store.
    const std::vector<std::string> plain = LaidOut(MakeDocument());
    struct CCase {
        const char* name;
        std::function<void(CDocumentModel&)> change;
    };
    // Each case changes one input to line shaping: a char shape field, a paragraph shape field,
    // the picture size, or the column width of the narrow section.
    const CCase cases[] = {
        {"char size", [](CDocumentModel& model) { model.charShapes[1].size = 12.5; }},
        {"font family", [](CDocumentModel& model) { model.charShapes[1].fontFamily = "NanumMyeongjo"; }},
        {"bold", [](CDocumentModel& model) { model.charShapes[0].bold = true; }},
        {"width ratio", [](CDocumentModel& model) { model.charShapes[0].widthRatio = 90; }},
        {"letter spacing", [](CDocumentModel& model) { model.charShapes[1].letterSpacing = -8; }},
        {"indent", [](CDocumentModel& model) { for (auto& p : model.paragraphs) p.shape.leftIndent = 20; }},
        {"line spacing", [](CDocumentModel& model) { for (auto& p : model.paragraphs) p.shape.lineSpacing = 200; }},
        {"tab stops", [](CDocumentModel& model) { for (auto& p : model.paragraphs) p.shape.tabStops = {{250, TabAlign::Left, TabLeader::None}}; }},
        {"picture size",
         [](CDocumentModel& model) {
             for (auto& [id, object] : model.objects)
                 std::get<CPicture>(object).height = 90;
         }},
        {"column width", [](CDocumentModel& model) { model.paragraphs[60].sectionStart->geometry.marginRight += 60; }},
    };
    for (const CCase& c : cases) {
        UseShapedLineStore(nullptr);
        const std::vector<std::string> shaped = LaidOut(MakeDocument(c.change));
        // The change must show in the pages, or the case would prove nothing.
        ASSERT_NE(shaped, plain) << c.name;
        // The store is opened again from the file, which still holds only the plain document's
        // lines because no case saves. Those lines must not stand in for the changed paragraphs.
        UseStore();
        EXPECT_EQ(LaidOut(MakeDocument(c.change)), shaped) << c.name;
    }
}

TEST_F(ShapedLineStoreTest, ADamagedOrForeignFileCostsOnlyTheLinesItHeld)
{
    const size_t stored = FillStore();
    // The saved file's bytes; each case damages its own copy of them, so the cases do not add up.
    const std::string whole = ReadFile(StorePath());
    const size_t header = 28;
    // The first 28 bytes are taken as the header, and each record begins with "KSRL". The next
    // "KSRL" found after the first record's own marker is where the first record ends.
    const size_t firstRecordEnd = whole.find("KSRL", header + 4);
    ASSERT_NE(firstRecordEnd, std::string::npos);
    struct CCase {
        const char* name;
        std::function<std::string(std::string)> damage;
        size_t kept;
    };
    // Damage to one record costs that record only: a byte flipped 3 bytes before the first
    // record's end, 7 bytes cut from the last record, or the byte at header + 7 set to 0x7F. Bytes
    // after the last record cost nothing, even when they end in a marker. A missing header, or a
    // file that is not a store, loses every entry.
    const CCase cases[] = {
        {"a byte of the first record changed",
         [&](std::string bytes) { bytes[firstRecordEnd - 3] ^= 0x5A; return bytes; }, stored - 1},
        {"the last record torn", [](std::string bytes) { bytes.resize(bytes.size() - 7); return bytes; }, stored - 1},
        {"a record's size made huge",
         [&](std::string bytes) { return bytes.replace(header + 7, 1, 1, '\x7F'); }, stored - 1},
        {"garbage after the records", [](std::string bytes) { return bytes + std::string(300, '\xAB') + "KSRL"; }, stored},
        {"only the header", [&](std::string bytes) { return bytes.substr(0, header); }, 0},
        {"no header", [&](std::string bytes) { return bytes.substr(header); }, 0},
        {"not a store", [](std::string) { return std::string(5000, 'K'); }, 0},
    };
    const std::vector<std::string> shaped = LaidOut(MakeDocument());
    // The layout must still match shaping, and afterwards the count is back to `stored`, because
    // the lost lines were shaped and added again.
    for (const CCase& c : cases) {
        WriteFile(StorePath(), c.damage(whole));
        auto store = UseStore();
        EXPECT_EQ(store->Count(), c.kept) << c.name;
        EXPECT_EQ(LaidOut(MakeDocument()), shaped) << c.name;
        EXPECT_EQ(store->Count(), stored) << c.name;
    }

    // Lines of other programs or fonts are not used, and the file starts anew for ours.
    WriteFile(StorePath(), whole);
    // The same bytes under another key hold nothing usable.
    auto foreign = UseStore(CShapingKey{9, 9});
    EXPECT_EQ(foreign->Count(), 0u);
    EXPECT_EQ(LaidOut(MakeDocument()), shaped);
    // Saving under the other key writes all the lines of this layout. Opening with kFingerprint
    // afterwards finds none, so the file now holds lines for {9, 9} only.
    ASSERT_TRUE(foreign->Save());
    EXPECT_EQ(UseStore(CShapingKey{9, 9})->Count(), stored);
    EXPECT_EQ(UseStore()->Count(), 0u);
}

TEST_F(ShapedLineStoreTest, TwoProgramsAddToOneFile)
{
    // Both stores open the file before either one saves, as two processes would.
    auto first = CShapedLineStore::Open(StorePath(), kFingerprint);
    auto second = CShapedLineStore::Open(StorePath(), kFingerprint);
    UseShapedLineStore(first);
    LaidOut(MakeDocument());
    UseShapedLineStore(second);
    // Size 9 for shape 0 changes the even paragraphs only; the odd paragraphs give the same lines
    // in both stores.
    LaidOut(MakeDocument([](CDocumentModel& model) { model.charShapes[0].size = 9; }));
    ASSERT_TRUE(first->Save());
    ASSERT_TRUE(second->Save());
    // The file holds more than either store alone, so the second save adds to what the first one
    // wrote instead of replacing it. The total can be less than the sum, because lines both stores
    // hold need not be counted twice.
    const size_t both = UseStore()->Count();
    EXPECT_GT(both, first->Count());
    EXPECT_GT(both, second->Count());
    EXPECT_LE(both, first->Count() + second->Count());
}

TEST(ShapingKey, IsTheSameForTheSameParagraphInAnotherDocument)
{
    // The char shape and picture ids differ; what they are does not.
    CDocumentModel model = MakeModel();
    CDocumentModel renumbered = MakeModel();
    // A default shape inserted at index 1 moves the gothic shape to 2, and the pictures move to
    // ids 100 higher; the loop below rewrites the cells to name the new ones.
    renumbered.charShapes.insert(renumbered.charShapes.begin() + 1, CCharShape{});
    renumbered.objects.clear();
    for (const auto& [id, object] : model.objects)
        renumbered.objects.emplace(id + 100, object);
    for (CParagraph& paragraph : renumbered.paragraphs) {
        for (CCell& cell : paragraph.cells) {
            if (cell.charShape == 1)
                cell.charShape = 2;
            if (cell.kind == InlineKind::Picture)
                cell.value += 100;
        }
    }
    // Paragraph 0 uses shape 0, paragraph 1 the gothic shape, and paragraphs 3 and 13 hold
    // pictures. The key also changes with the width passed, 400 against 401, and with the number
    // text given for the paragraph.
    for (size_t p : {size_t{0}, size_t{1}, size_t{3}, size_t{13}}) {
        EXPECT_EQ(ShapingKeyOf(model, model.paragraphs[p], 400, U""),
                  ShapingKeyOf(renumbered, renumbered.paragraphs[p], 400, U""))
            << p;
        EXPECT_NE(ShapingKeyOf(model, model.paragraphs[p], 400, U""), ShapingKeyOf(model, model.paragraphs[p], 401, U""));
        EXPECT_NE(ShapingKeyOf(model, model.paragraphs[p], 400, U""), ShapingKeyOf(model, model.paragraphs[p], 400, U"1."));
    }
    CParagraph withPageNumber = model.paragraphs[0];
    withPageNumber.cells.push_back({InlineKind::PageNumber, 0, 0});
    // A paragraph holding a page number cell yields no key at all.
    EXPECT_FALSE(ShapingKeyOf(model, withPageNumber, 400, U""));
}
