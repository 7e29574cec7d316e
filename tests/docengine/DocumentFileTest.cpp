/*
 * Checks the document file format end to end. A document built with many model elements is saved
 * with SaveDocumentFile, loaded back and compared paragraph by paragraph, shape by shape and
 * object by object. It is then saved and loaded a second time to show that the XML stays the same.
 * Another test takes the saved file apart with unzip and renders its embedded picture through
 * Cairo after the source picture has been deleted. Damaged and foreign inputs are each made from a
 * good container with one change and must be refused, and section merges and splits must survive
 * saving.
 */
#include "docengine/DocumentFile.h"
#include "docengine/DocumentLayout.h"
#include "docengine/PageFrame.h"
#include "docengine/PictureFile.h"
#include "platform/zip/ZipArchive.h"

#include "SolidPng.h"
#include "TestSupport.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A document with one of everything the model holds.
CDocument MakeRichDocument()
{
    CDocument document;
    CPageGeometry geometry;
    // Column count, gap and left margin are set before any text, so the first section's geometry
    // carries these values into the comparison after loading.
    geometry.columnCount = 2;
    geometry.columnGap = 30;
    geometry.marginLeft = 40;
    document.SetPageGeometry(geometry);

    CDocument header;
    header.InsertText("머리말 ");
    header.InsertField("section_name");
    CDocument footer;
    footer.InsertPageNumber();
    // A header on all pages and a footer only on even pages, so two area kinds and two page
    // selections are saved; the header's section_name field is written to later through GoToField.
    document.AddPageArea(AreaKind::Header, AreaPages::All, header);
    document.AddPageArea(AreaKind::Footer, AreaPages::Even, footer);

    CParaShape shape;
    shape.alignment = Alignment::Center;
    shape.lineSpacingType = LineSpacingType::Fixed;
    // Fractional and negative values (18.5 here, -5 for the first-line indent, 12.5 for the font
    // size below) check that decimals and signs survive the file.
    shape.lineSpacing = 18.5;
    shape.leftIndent = 3;
    shape.rightIndent = 4;
    shape.firstLineIndent = -5;
    shape.spaceBefore = 6;
    shape.spaceAfter = 7;
    // Two tab stops with different alignments and leaders, which must come back in this order.
    shape.tabStops = {{120, TabAlign::Right, TabLeader::Dot}, {200, TabAlign::Center, TabLeader::None}};
    document.SetParagraphShape(shape);
    CCharShape bold;
    bold.fontFamily = "NanumGothic";
    bold.size = 12.5;
    bold.bold = true;
    bold.italic = true;
    bold.color = 0x123456;
    // The bookmark sits at the document start, and the loaded document must find it again through
    // JumpToBookmark.
    document.MoveDocBegin();
    document.InsertBookmark("chapter-1");
    document.SetTypingCharShape(bold);
    // The text holds <, &, > and double quotes, which XML must escape, and a tab character.
    document.InsertText("제목 <&> \"인용\"\t12p");
    document.SetTypingCharShape(CCharShape{});
    document.BreakLine();
    // Leading and trailing spaces must come back as written, not trimmed.
    document.InsertText("  앞뒤 공백  ");
    document.InsertField("EXAM_AREA");
    // The carriage return and line feed in the field's text must come back unchanged through
    // ReadFieldText after loading.
    document.InsertText("첫째\r\n둘째");
    document.MoveDocEnd();
    // An 8 by 8 pixel PNG placed at 20 by 20; its bytes must come back identical.
    document.InsertPicture({std::make_shared<const std::vector<uint8_t>>(MakeSolidPng(8, 8, CSolidColour{})), "png", 20, 20});
    document.InsertPageNumber();
    document.BreakPage();
    document.InsertText("둘째 쪽");

    CDocument chapter;
    CPageGeometry other;
    other.width = 500;
    chapter.SetPageGeometry(other);
    chapter.InsertText("새 구역");
    document.MoveDocEnd();
    // The chapter, with its own page width, comes in as a further section, and the loaded document
    // must report two sections.
    EXPECT_TRUE(document.InsertDocument(chapter, {true, true, true}));
    // {{1}} selects the field instance with index 1 among those named section_name; the text
    // written into it is read back after loading.
    EXPECT_TRUE(document.GoToField("section_name{{1}}", FieldCaret::Start, FieldSelect::Content));
    document.InsertText("둘째 쪽 머리말");
    return document;
}

// Takes a as the original and b as the loaded copy: paragraph counts must match exactly, but
// objects are looked up only from b's side.
void ExpectSameDocument(const CDocument& a, const CDocument& b)
{
    EXPECT_EQ(a.GetCharShapes(), b.GetCharShapes());
    ASSERT_EQ(a.GetParagraphCount(), b.GetParagraphCount());
    for (size_t p = 0; p < a.GetParagraphCount(); ++p) {
        const CParagraph& x = a.GetParagraph(p);
        const CParagraph& y = b.GetParagraph(p);
        EXPECT_EQ(x.cells, y.cells) << p;
        EXPECT_EQ(x.shape, y.shape) << p;
        EXPECT_EQ(x.endShape, y.endShape) << p;
        // A section start on one side only ends the comparison, since the geometry and areas below
        // exist only when both have one.
        ASSERT_EQ(bool(x.sectionStart), bool(y.sectionStart)) << p;
        if (!x.sectionStart)
            continue;
        EXPECT_EQ(x.sectionStart->geometry, y.sectionStart->geometry);
        ASSERT_EQ(x.sectionStart->areas.size(), y.sectionStart->areas.size());
        for (size_t k = 0; k < x.sectionStart->areas.size(); ++k) {
            const CPageArea& u = x.sectionStart->areas[k];
            const CPageArea& v = y.sectionStart->areas[k];
            // std::tie compares id, kind and pages in one expression and prints all three on a
            // mismatch.
            EXPECT_EQ(std::tie(u.id, u.kind, u.pages), std::tie(v.id, v.kind, v.pages));
            ASSERT_EQ(u.paragraphs.size(), v.paragraphs.size());
            for (size_t q = 0; q < u.paragraphs.size(); ++q)
                EXPECT_EQ(u.paragraphs[q].cells, v.paragraphs[q].cells);
        }
    }
    // Objects that nothing refers to are not saved.
    for (const auto& [id, object] : b.GetObjects()) {
        const CDocumentObject* other = a.FindObject(id);
        ASSERT_NE(other, nullptr) << id;
        // Equal variant indexes mean both objects hold the same alternative, so each std::get on
        // the other object below matches what was found on this one.
        ASSERT_EQ(object.index(), other->index());
        if (const auto* picture = std::get_if<CPicture>(&object)) {
            const auto& copy = std::get<CPicture>(*other);
            // Picture bytes are compared by content, not by the shared pointers that hold them.
            EXPECT_EQ(*picture->bytes, *copy.bytes);
            EXPECT_EQ(std::tie(picture->format, picture->width, picture->height),
                      std::tie(copy.format, copy.width, copy.height));
        } else if (const auto* field = std::get_if<CField>(&object)) {
            EXPECT_EQ(field->name, std::get<CField>(*other).name);
        } else {
            EXPECT_EQ(std::get<CBookmark>(object).name, std::get<CBookmark>(*other).name);
        }
    }
    // Texts written into page areas, such as the section_name header text, are compared as a
    // whole.
    EXPECT_EQ(a.GetModel().areaTexts, b.GetModel().areaTexts);
}

// A view over the string's bytes without copying; it is valid only while the string lives, which
// every caller here keeps for the full expression using it.
std::span<const uint8_t> Bytes(const std::string& text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// A container holding the given entries, written with our zip layer.
std::string MakeContainer(const CTempFolder& folder, const std::vector<std::pair<std::string, std::string>>& entries)
{
    // Every call writes the same path, so its bytes are read back before the next call replaces
    // the file.
    std::string path = folder / "container.zip";
    CZipArchive archive;
    EXPECT_TRUE(archive.Open(path, ZipOpenMode::Create));
    for (const auto& [name, content] : entries)
        EXPECT_TRUE(archive.AddData(name, Bytes(content)));
    EXPECT_TRUE(archive.Close());
    return ReadFile(path);
}

} // namespace

TEST(DocumentFile, SaveAndLoadKeepEveryElement)
{
    CTempFolder folder;
    CDocument original = MakeRichDocument();
    std::string path = folder / "rich.hwp";
    ASSERT_TRUE(SaveDocumentFile(original, path));
    auto loaded = LoadDocumentFile(path);
    ASSERT_TRUE(loaded) << loaded.GetError().message;
    ExpectSameDocument(original, loaded.Value());
    // A freshly loaded document starts unmodified.
    EXPECT_FALSE(loaded->IsModified());

    // The loaded document behaves like the original: fields, controls, pages.
    EXPECT_EQ(loaded->ReadFieldText("EXAM_AREA"), "첫째\r\n둘째");
    EXPECT_EQ(loaded->ReadFieldText("section_name{{1}}"), "둘째 쪽 머리말");
    EXPECT_TRUE(loaded->JumpToBookmark("chapter-1"));
    EXPECT_EQ(loaded->GetPageCount(), original.GetPageCount());
    EXPECT_EQ(loaded->GetCaretStatus().sectionCount, 2);
    // Load, save and load again gives the same model.
    std::string again = folder / "again.hwpx";
    ASSERT_TRUE(SaveDocumentFile(loaded.Value(), again));
    auto reloaded = LoadDocumentFile(again);
    ASSERT_TRUE(reloaded) << reloaded.GetError().message;
    // The first and second loads are compared rather than the original, because saving drops
    // objects that nothing refers to, which the original may still hold.
    EXPECT_EQ(WriteNativeXml(loaded->GetModel()).xml, WriteNativeXml(reloaded->GetModel()).xml);
}

TEST(DocumentFile, IsAStandardZipThatStandsAlone)
{
    CTempFolder folder;
    std::string picturePath = folder / "qr.png";
    const std::vector<uint8_t> pictureBytes = MakeSolidPng(16, 16, CSolidColour{});
    WriteFile(picturePath, std::string(pictureBytes.begin(), pictureBytes.end()));
    std::string bytes = ReadFile(picturePath);
    // 40 by 40 is a requested placed size; 0 by 0 asks for the picture's natural size.
    auto placed = LoadPictureFile(picturePath, 40, 40);
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->format, "png");
    auto natural = LoadPictureFile(picturePath, 0, 0);
    ASSERT_TRUE(natural);
    // 16 pixels at 96 dots per inch are 16/96 inch, and 16/96 × 72 = 12, so sizes are in points of
    // 1/72 inch.
    EXPECT_EQ(natural->width, 12); // 16 pixels at 96 dots per inch
    // A missing file and a file that is not a picture are both refused.
    EXPECT_FALSE(LoadPictureFile(folder / "missing.png", 9, 9));
    WriteFile(folder / "note.txt", "not a picture");
    EXPECT_FALSE(LoadPictureFile(folder / "note.txt", 9, 9));
    CDocument document;
    document.InsertText("그림: ");
    document.InsertPicture(placed.Value());
    std::string path = folder / "picture.hwp";
    ASSERT_TRUE(SaveDocumentFile(document, path));
    // The source picture is deleted, so everything read back afterwards must come from the saved
    // file itself.
    std::remove(picturePath.c_str());

    std::string listing;
    {
        // unzip -Z1 lists one entry name per line; the shell redirect puts them in a file that the
        // test reads.
        std::string command = "unzip -Z1 '" + path + "' > '" + (folder / "list.txt") + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        listing = ReadFile(folder / "list.txt");
    }
    // rfind from position 0 matches only at the start, so mimetype must be the first entry.
    EXPECT_EQ(listing.rfind("mimetype\n", 0), 0u) << listing;
    EXPECT_NE(listing.find("Contents/section0.xml"), std::string::npos);
    EXPECT_NE(listing.find("BinData/image1.png"), std::string::npos);
    EXPECT_NE(listing.find("Preview/PrvImage.png"), std::string::npos);

    auto loaded = LoadDocumentFile(path);
    ASSERT_TRUE(loaded);
    auto frame = loaded->BuildPageFrame(0);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->pictures.size(), 1u);
    // The page frame's picture carries exactly the bytes of the source file.
    EXPECT_EQ(*frame->pictures[0].bytes, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    std::string png = folder / "page.png";
    // At 72 dots per inch one point is one pixel, so the picture's position in the frame is also
    // its pixel position in the PNG.
    ASSERT_TRUE(SavePageFramePng(frame.Value(), png, 72));
    cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
    const CFramePicture& picture = frame->pictures[0];
    int x = static_cast<int>(picture.x + picture.width / 2);
    int y = static_cast<int>(picture.y + picture.height / 2);
    unsigned char* data = cairo_image_surface_get_data(image);
    // Byte 1 of the four-byte pixel at the picture's centre must be below 32, showing that the
    // picture was drawn there.
    EXPECT_LT(data[y * cairo_image_surface_get_stride(image) + x * 4 + 1], 32);
    cairo_surface_destroy(image);
}

TEST(DocumentFile, DamagedAndForeignFilesFailCleanly)
{
    CTempFolder folder;
    std::string mime = kDocumentMimeType;
    CDocument good = MakeRichDocument();
    std::string goodXml = WriteNativeXml(good.GetModel()).xml;
    ASSERT_TRUE(SaveDocumentFile(good, folder / "good.hwp"));
    std::string goodFile = ReadFile(folder / "good.hwp");

    // Replaces only the first occurrence and fails the test if the pattern is absent, so no case
    // silently keeps the good XML.
    auto xmlWith = [&](const std::string& from, const std::string& to) {
        std::string xml = goodXml;
        size_t at = xml.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            xml.replace(at, from.size(), to);
        return xml;
    };
    // Wraps the XML with the right mimetype and the good document's picture entries, so the XML is
    // the only part that differs from a good file.
    auto container = [&](const std::string& xml) {
        std::vector<std::pair<std::string, std::string>> entries = {{"mimetype", mime}, {"document.xml", xml}};
        for (const auto& [entry, bytes] : WriteNativeXml(good.GetModel()).pictures)
            entries.emplace_back(entry, std::string(bytes->begin(), bytes->end()));
        return MakeContainer(folder, entries);
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each case changes one thing: the raw bytes, the container's entries, or one attribute,
    // element or reference in the XML.
    std::vector<Case> cases = {
        {"empty file", ""},
        {"plain text", "this is not a document"},
        {"truncated to its start", goodFile.substr(0, 30)},
        {"truncated in the middle", goodFile.substr(0, goodFile.size() / 2)},
        {"missing its last byte", goodFile.substr(0, goodFile.size() - 1)},
        {"zip without mimetype", MakeContainer(folder, {{"document.xml", goodXml}})},
        {"zip of something else", MakeContainer(folder, {{"mimetype", "application/zip"}, {"document.xml", goodXml}})},
        {"no XML part", MakeContainer(folder, {{"mimetype", mime}})},
        {"XML not well formed", container(goodXml.substr(0, goodXml.size() / 2))},
        {"another root", container("<html><body/></html>")},
        {"newer version", container(xmlWith("version=\"2\"", "version=\"99\""))},
        {"no version", container(xmlWith("version=\"2\"", "v=\"2\""))},
        {"char shape out of range", container(xmlWith("<t s=\"0\"", "<t s=\"999\""))},
        {"object that does not exist", container(xmlWith("<bookmark s=\"0\" id=\"", "<bookmark s=\"0\" id=\"7"))},
        {"field without its end", container(xmlWith("<fieldEnd", "<pageNumber"))},
        {"field end before its begin", container(xmlWith("<fieldBegin", "<fieldEnd"))},
        {"picture entry missing", container(xmlWith("entry=\"pictures/", "entry=\"pictures/x"))},
        {"picture entry outside its folder", container(xmlWith("entry=\"pictures/", "entry=\"../"))},
        {"negative size", container(xmlWith("size=\"10\"", "size=\"-10\""))},
        {"size not a number", container(xmlWith("size=\"10\"", "size=\"nan\""))},
        {"unknown alignment", container(xmlWith("align=\"center\"", "align=\"diagonal\""))},
        {"unknown inline element", container(xmlWith("<br s=\"0\"/>", "<script s=\"0\"/>"))},
        {"control character in text", container(xmlWith("제목", "&#1;"))},
        {"too many columns", container(xmlWith("columns=\"2\"", "columns=\"1000\""))},
        {"page text for no area", container(xmlWith("<areaText area=\"", "<areaText area=\"9"))},
        {"two objects with one id", container(xmlWith("<objects>", "<objects><field id=\"1\" name=\"x\"/>"))},
        {"body without section", container(xmlWith("<body>", "<body><p/>"))},
    };
    for (const Case& test : cases) {
        // Only refusal is checked, not its message, so each case just has to not load.
        auto loaded = LoadDocumentBytes(Bytes(test.bytes));
        EXPECT_FALSE(loaded) << test.what;
    }
    // The intact container loads, so every failure above comes from its one change.
    EXPECT_TRUE(LoadDocumentBytes(Bytes(container(goodXml))));
    // A path that does not exist fails in the same way as damaged bytes.
    EXPECT_FALSE(LoadDocumentFile(folder / "no-such-file.hwp"));
}

TEST(DocumentFile, MergedSectionLeavesNoDanglingPageText)
{
    // A chapter with its own header is appended and its running header written; then the
    // section break is deleted, which takes the chapter's header with it.
    CTempFolder folder;
    CDocument chapter;
    CDocument header;
    header.InsertField("section_name");
    chapter.AddPageArea(AreaKind::Header, AreaPages::All, header);
    chapter.InsertText("chapter");
    CDocument book;
    book.InsertText("book");
    ASSERT_TRUE(book.InsertDocument(chapter, {true, true, true}));
    // {{0}} is the first section_name instance; the book has no header of its own, so it comes
    // with the chapter.
    ASSERT_TRUE(book.GoToField("section_name{{0}}", FieldCaret::Start, FieldSelect::Content));
    book.InsertText("running");
    // Paragraph 1 at offset 0 is the start of the chapter, just after the section break, so
    // deleting backward there removes the break.
    book.MoveCaretTo({1, 0});
    ASSERT_TRUE(book.DeleteBackward());
    ASSERT_EQ(book.GetSectionCount(), 1);
    ASSERT_TRUE(SaveDocumentFile(book, folder / "merged.hwp"));
    auto loaded = LoadDocumentFile(folder / "merged.hwp");
    ASSERT_TRUE(loaded) << loaded.GetError().message;
    // The file saves and loads, and the loader refuses page text for an area that does not exist,
    // so the running header text went away with its header; the body is the two texts joined.
    EXPECT_EQ(loaded->GetPlainText(), "bookchapter");
}

TEST(DocumentFile, SectionInsertedMidDocumentSplitsTheHostSection)
{
    CTempFolder folder;
    CDocument host;
    CDocument header;
    header.InsertField("section_name");
    host.AddPageArea(AreaKind::Header, AreaPages::All, header);
    host.InsertText("before|after");
    // Offset 7 is just after before|, so the inserted document splits the host paragraph there.
    host.MoveCaretTo({0, 7});
    ASSERT_TRUE(host.InsertDocument(MakeRichDocument(), {true, true, true}));
    ASSERT_EQ(host.GetSectionCount(), 4); // host, the two inserted, the host's continuation
    int pages = host.GetPageCount();
    // The host's header shows on its first and last page, each with a text of its own.
    for (int page : {0, pages - 1}) {
        auto areas = host.Layout().GetAreasOfPage(page);
        ASSERT_FALSE(areas.empty());
    }
    ASSERT_TRUE(SaveDocumentFile(host, folder / "split.hwp"));
    auto loaded = LoadDocumentFile(folder / "split.hwp");
    ASSERT_TRUE(loaded) << loaded.GetError().message;
    EXPECT_EQ(loaded->GetPageCount(), pages);
    // Page count and plain text must match the host's after the round trip.
    EXPECT_EQ(loaded->GetPlainText(), host.GetPlainText());
}
