// A model that a reader filled by hand: what the check refuses, and what making a document
// of an accepted one adds.

#include "docengine/Document.h"
#include "docengine/DocumentModelCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Object ids used by MakeValidModel; kArea is the header's id, which the check requires to differ
// from every object id.
constexpr uint32_t kField = 1;
constexpr uint32_t kBookmark = 2;
constexpr uint32_t kPicture = 3;
constexpr uint32_t kArea = 4;
constexpr uint32_t kAreaField = 5;

// A text cell: the shape is an index into the model's charShapes and the value is the code point.
CCell Text(char32_t code, uint16_t shape = 0)
{
    return {InlineKind::Text, shape, code};
}

// One of everything: a field, a bookmark and a picture in the body, a header with a field
// of its own and that field's text on one page.
CDocumentModel MakeValidModel()
{
    CDocumentModel model = MakeEmptyDocumentModel();
    // A second char shape makes index 1 valid for the first cell; the cases below show index 2 is
    // then out of range.
    model.charShapes.push_back(CCharShape{"NanumGothic", 12, true, false, 0x336699});
    model.objects[kField] = CField{"EXAM_AREA"};
    model.objects[kBookmark] = CBookmark{"start"};
    // A picture needs no bytes for the check; the shared pointer holds an empty vector.
    model.objects[kPicture] = CPicture{std::make_shared<const std::vector<uint8_t>>(), "png", 10, 10};
    model.objects[kAreaField] = CField{"section_name"};
    // Body cells by index: 0 text, 1 field begin, 2 'a', 3 field end, 4 bookmark, 5 picture; the
    // cases below break them by these indexes.
    model.paragraphs[0].cells = {Text(U'가', 1),
                                 {InlineKind::FieldBegin, 0, kField},
                                 Text(U'a'),
                                 {InlineKind::FieldEnd, 0, kField},
                                 {InlineKind::Bookmark, 0, kBookmark},
                                 {InlineKind::Picture, 0, kPicture}};
    CParagraph second;
    // The page number cell adds nothing to the plain text, which ends "b\t" below.
    second.cells = {Text(U'b'), {InlineKind::Tab, 0, 0}, {InlineKind::PageNumber, 0, 0}};
    model.paragraphs.push_back(second);
    CPageArea header;
    header.id = kArea;
    CParagraph headerLine;
    headerLine.cells = {{InlineKind::FieldBegin, 0, kAreaField}, {InlineKind::FieldEnd, 0, kAreaField}};
    header.paragraphs.push_back(headerLine);
    // Headers belong to the section that the first paragraph starts.
    model.paragraphs[0].sectionStart->areas.push_back(header);
    // Page texts are keyed by header id, field id and page within the section, here page 0; this
    // is what ReadFieldText("section_name") returns as "머\n".
    model.areaTexts[{kArea, kAreaField, 0}] = {Text(U'머'), {InlineKind::LineBreak, 0, 0}};
    return model;
}

std::vector<CCell>& BodyCells(CDocumentModel& model)
{
    return model.paragraphs[0].cells;
}

CPageArea& Header(CDocumentModel& model)
{
    // Assumes the section holds at least one area, as MakeValidModel gives it.
    return model.paragraphs[0].sectionStart->areas[0];
}

} // namespace

TEST(DocumentModel, TheCheckRefusesEveryBrokenRule)
{
    // The untouched model must pass, so each refusal below comes only from its one break.
    ASSERT_TRUE(CheckDocumentModel(MakeValidModel()));
    struct Case {
        const char* what;
        std::function<void(CDocumentModel&)> breakIt;
    };
    const Case cases[] = {
        {"no char shape", [](CDocumentModel& m) { m.charShapes.clear(); }},
        {"no paragraph", [](CDocumentModel& m) { m.paragraphs.clear(); }},
        {"a body that starts no section", [](CDocumentModel& m) { m.paragraphs[0].sectionStart.reset(); }},
        {"a cell's shape out of range", [](CDocumentModel& m) { BodyCells(m)[0].charShape = 2; }},
        {"a paragraph mark's shape out of range", [](CDocumentModel& m) { m.paragraphs[1].endShape = 2; }},
        {"a surrogate as a character", [](CDocumentModel& m) { BodyCells(m)[2].value = 0xD800; }},
        {"a bookmark that does not exist", [](CDocumentModel& m) { m.objects.erase(kBookmark); }},
        {"a bookmark cell naming a picture", [](CDocumentModel& m) { BodyCells(m)[4].value = kPicture; }},
        {"a field that ends before it begins",
         [](CDocumentModel& m) { std::swap(BodyCells(m)[1], BodyCells(m)[3]); }},
        {"a field without its end", [](CDocumentModel& m) { BodyCells(m).erase(BodyCells(m).begin() + 3); }},
        {"a field that begins twice",
         [](CDocumentModel& m) { m.paragraphs[1].cells.push_back({InlineKind::FieldBegin, 0, kField}); }},
        {"a field that ends in a header",
         [](CDocumentModel& m) {
             // Removing the body's end leaves the header's end as the field's only one.
             BodyCells(m).erase(BodyCells(m).begin() + 3);
             Header(m).paragraphs[0].cells.push_back({InlineKind::FieldEnd, 0, kField});
         }},
        {"a bookmark placed twice",
         [](CDocumentModel& m) { m.paragraphs[1].cells.push_back({InlineKind::Bookmark, 0, kBookmark}); }},
        {"a picture placed in the body and a header",
         [](CDocumentModel& m) { Header(m).paragraphs[0].cells.push_back({InlineKind::Picture, 0, kPicture}); }},
        {"a header with an object's id", [](CDocumentModel& m) { Header(m).id = kBookmark; }},
        {"two headers with one id",
         [](CDocumentModel& m) {
             // The copy keeps the header's id kArea; clearing its cells stops the field from
             // beginning twice, so the shared id is the only fault.
             CPageArea footer = Header(m);
             footer.kind = AreaKind::Footer;
             footer.paragraphs[0].cells.clear();
             m.paragraphs[0].sectionStart->areas.push_back(footer);
         }},
        {"a page text for no header", [](CDocumentModel& m) { m.areaTexts[{77, kAreaField, 0}] = {Text(U'x')}; }},
        {"a page text for a page before the section",
         [](CDocumentModel& m) { m.areaTexts[{kArea, kAreaField, -1}] = {Text(U'x')}; }},
        {"a page text holding a bookmark",
         [](CDocumentModel& m) { m.areaTexts[{kArea, kAreaField, 0}].push_back({InlineKind::Bookmark, 0, kBookmark}); }},
        {"no id left for a new object", [](CDocumentModel& m) { m.objects[UINT32_MAX] = CField{"last"}; }},
        {"a paragraph numbered in a numbering that does not exist",
         [](CDocumentModel& m) { m.paragraphs[1].shape.heading = {HeadingKind::Number, 0, 0}; }},
        {"a bullet at level 10",
         [](CDocumentModel& m) {
             m.bullets.push_back(CBullet{});
             m.paragraphs[1].shape.heading = {HeadingKind::Bullet, 0, 10};
         }},
        {"a numbering of eleven levels", [](CDocumentModel& m) { m.numberings.push_back(CNumbering{std::vector<CNumberingLevel>(11)}); }},
        {"column widths for two columns of a section of one",
         [](CDocumentModel& m) { m.paragraphs[0].sectionStart->geometry.columnShares = {{1, 1}, {1, 0}}; }},
        {"a negative first page number", [](CDocumentModel& m) { m.paragraphs[0].sectionStart->firstPageNumber = -1; }},
        {"a page border offset beyond any page",
         [](CDocumentModel& m) { m.paragraphs[0].sectionStart->pageBorder = CPageBorder{.offsets = {0, 0, 1e9, 0}}; }},
        {"a column line of no number",
         [](CDocumentModel& m) { m.paragraphs[0].sectionStart->geometry.columnLine.width = std::nan(""); }},
    };
    for (const Case& test : cases) {
        // A fresh model per case, so no break leaks into the next.
        CDocumentModel model = MakeValidModel();
        test.breakIt(model);
        EXPECT_FALSE(CheckDocumentModel(model)) << test.what;
        // Making a document must refuse the same model the check refuses.
        EXPECT_FALSE(CDocument::CreateFromModel(std::move(model))) << test.what;
    }
}

// A reader need not stamp paragraphs or count ids: the document does, so that new objects
// never take an id in use and the layout tells the paragraphs apart.
TEST(DocumentModel, ADocumentMadeOfAModelStampsItsParagraphsAndContinuesItsIds)
{
    CDocumentModel model = MakeValidModel();
    // An id lower than those in use: the document continues past the highest one, so the next
    // bookmark gets kAreaField + 1, that is 6.
    model.nextObjectId = 1;
    auto document = CDocument::CreateFromModel(std::move(model));
    ASSERT_TRUE(document) << document.GetError().message;
    // Stamps are nonzero and differ between paragraphs even though the model set none.
    EXPECT_NE(document->GetParagraph(0).version, 0u);
    EXPECT_NE(document->GetParagraph(0).version, document->GetParagraph(1).version);
    // A document just made from a model counts as unmodified.
    EXPECT_FALSE(document->IsModified());
    document->MoveDocEnd();
    EXPECT_EQ(document->InsertBookmark("end"), kAreaField + 1);
    EXPECT_EQ(document->ReadFieldText("EXAM_AREA"), "a");
    EXPECT_EQ(document->ReadFieldText("section_name"), "머\n");
    // Field marks, the bookmark and the page number add no text, the picture adds the one escaped
    // character, paragraphs join with a newline, and header texts are not part of it.
    EXPECT_EQ(document->GetPlainText(), "가a\xEF\xBF\xBC\nb\t");
}
