#include "docengine/DocumentFile.h"
#include "platform/zip/ZipArchive.h"

#include "CorpusText.h"
#include "DocumentSummary.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <map>
#include <set>
#include <string_view>

namespace {

std::string_view LocalName(const pugi::xml_node& node)
{
    std::string_view name = node.name();
    size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Every element under `node`, depth first.
template <typename Visit>
void VisitElements(pugi::xml_node node, Visit visit)
{
    for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_element)
            continue;
        visit(child);
        VisitElements(child, visit);
    }
}

// The package's parts as written, read back with our ZIP layer.
std::map<std::string, std::string> ReadParts(const std::string& path)
{
    std::map<std::string, std::string> parts;
    CZipArchive archive;
    EXPECT_TRUE(archive.Open(path, ZipOpenMode::Open));
    for (const std::string& name : archive.GetEntryNames()) {
        auto bytes = archive.ReadEntry(name, 256u << 20);
        EXPECT_TRUE(bytes) << name;
        if (bytes)
            parts[name] = std::string(bytes->begin(), bytes->end());
    }
    return parts;
}

// What the word processor needs of a package: "mimetype" first and stored, every XML part
// well-formed, every part the manifest names present and every section and picture named
// in it, and every id that a part refers to defined.
void ExpectSoundPackage(const std::string& path)
{
    SCOPED_TRACE(path);
    const std::string bytes = ReadFile(path);
    ASSERT_GT(bytes.size(), 38u);
    EXPECT_EQ(bytes.substr(0, 4), "PK\x03\x04");
    EXPECT_EQ(bytes[8] | bytes[9], 0) << "the mimetype entry is compressed";
    EXPECT_EQ(bytes.substr(30, 8), "mimetype");
    const auto parts = ReadParts(path);
    ASSERT_EQ(parts.count("mimetype"), 1u);
    EXPECT_EQ(parts.at("mimetype"), "application/hwp+zip");

    std::map<std::string, pugi::xml_document> xml;
    for (const auto& [name, text] : parts) {
        if (!name.ends_with(".xml") && !name.ends_with(".hpf"))
            continue;
        pugi::xml_parse_result parsed = xml[name].load_buffer(text.data(), text.size());
        EXPECT_TRUE(parsed) << name << ": " << parsed.description();
    }
    ASSERT_EQ(xml.count("Contents/header.xml"), 1u);
    ASSERT_EQ(xml.count("Contents/content.hpf"), 1u);

    // The header's definitions, by kind.
    std::map<std::string, std::set<std::string>> defined;
    VisitElements(xml["Contents/header.xml"], [&](pugi::xml_node node) {
        std::string_view name = LocalName(node);
        if (name == "font")
            defined["font " + std::string(node.parent().attribute("lang").value())].insert(node.attribute("id").value());
        else if (name == "charPr" || name == "paraPr" || name == "borderFill" || name == "tabPr" || name == "style")
            defined[std::string(name)].insert(node.attribute("id").value());
    });
    std::set<std::string> manifestIds;
    std::set<std::string> listed;
    VisitElements(xml["Contents/content.hpf"], [&](pugi::xml_node node) {
        if (LocalName(node) == "item") {
            manifestIds.insert(node.attribute("id").value());
            listed.insert(node.attribute("href").value());
            EXPECT_EQ(parts.count(node.attribute("href").value()), 1u) << node.attribute("href").value();
        } else if (LocalName(node) == "itemref") {
            EXPECT_EQ(manifestIds.count(node.attribute("idref").value()), 1u) << node.attribute("idref").value();
        }
    });
    for (const auto& [name, text] : parts) {
        if (name.starts_with("Contents/section") || name.starts_with("BinData/"))
            EXPECT_EQ(listed.count(name), 1u) << name << " is not in the manifest";
    }

    static const std::pair<const char*, const char*> kReferences[] = {
        {"charPrIDRef", "charPr"}, {"paraPrIDRef", "paraPr"}, {"borderFillIDRef", "borderFill"},
        {"tabPrIDRef", "tabPr"},   {"styleIDRef", "style"},
    };
    static const std::pair<const char*, const char*> kFontScripts[] = {
        {"hangul", "HANGUL"}, {"latin", "LATIN"},   {"hanja", "HANJA"}, {"japanese", "JAPANESE"},
        {"other", "OTHER"},   {"symbol", "SYMBOL"}, {"user", "USER"},
    };
    for (auto& part : xml) {
        // A plain reference: clang 14 cannot capture a structured binding in a lambda.
        const std::string& name = part.first;
        std::set<std::string> fieldBegins;
        VisitElements(part.second, [&](pugi::xml_node node) {
            for (const auto& [attribute, kind] : kReferences) {
                if (node.attribute(attribute))
                    EXPECT_EQ(defined[kind].count(node.attribute(attribute).value()), 1u)
                        << name << ": " << node.name() << " " << attribute << "=" << node.attribute(attribute).value();
            }
            if (LocalName(node) == "fontRef") {
                for (const auto& [attribute, language] : kFontScripts)
                    EXPECT_EQ(defined[std::string("font ") + language].count(node.attribute(attribute).value()), 1u);
            }
            if (node.attribute("binaryItemIDRef"))
                EXPECT_EQ(manifestIds.count(node.attribute("binaryItemIDRef").value()), 1u);
            if (LocalName(node) == "fieldBegin")
                fieldBegins.insert(node.attribute("id").value());
            if (LocalName(node) == "fieldEnd")
                EXPECT_EQ(fieldBegins.count(node.attribute("beginIDRef").value()), 1u) << name;
        });
    }
}

void ExpectSameCells(const CParagraphList& a, const CParagraphList& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t p = 0; p < a.size(); ++p) {
        EXPECT_EQ(a[p].cells, b[p].cells) << p;
        EXPECT_EQ(a[p].shape, b[p].shape) << p;
        EXPECT_EQ(a[p].endShape, b[p].endShape) << p;
        EXPECT_EQ(a[p].tableCell, b[p].tableCell) << p;
        EXPECT_EQ(a[p].pageHiding, b[p].pageHiding) << p;
    }
}

// The two models hold the same content, object for object; `b` was read from a file, which
// holds only the objects that something refers to.
void ExpectSameModel(const CDocumentModel& a, const CDocumentModel& b)
{
    EXPECT_EQ(a.charShapes, b.charShapes);
    EXPECT_EQ(a.numberings, b.numberings);
    EXPECT_EQ(a.bullets, b.bullets);
    ExpectSameCells(a.paragraphs, b.paragraphs);
    for (size_t p = 0; p < std::min(a.paragraphs.size(), b.paragraphs.size()); ++p) {
        const auto& x = a.paragraphs[p].sectionStart;
        const auto& y = b.paragraphs[p].sectionStart;
        ASSERT_EQ(bool(x), bool(y)) << p;
        if (!x)
            continue;
        EXPECT_EQ(x->geometry, y->geometry) << p;
        EXPECT_EQ(x->pageBorder, y->pageBorder) << p;
        EXPECT_EQ(x->firstPageNumber, y->firstPageNumber) << p;
        EXPECT_EQ(x->firstPageHiding, y->firstPageHiding) << p;
        ASSERT_EQ(x->areas.size(), y->areas.size()) << p;
        for (size_t k = 0; k < x->areas.size(); ++k) {
            EXPECT_EQ(std::tie(x->areas[k].id, x->areas[k].kind, x->areas[k].pages),
                      std::tie(y->areas[k].id, y->areas[k].kind, y->areas[k].pages));
            ExpectSameCells(x->areas[k].paragraphs, y->areas[k].paragraphs);
        }
    }
    for (const auto& [id, object] : b.objects) {
        const CDocumentObject* other = a.FindObject(id);
        ASSERT_TRUE(other && other->index() == object.index()) << id;
        if (const auto* picture = std::get_if<CPicture>(&object)) {
            const auto& copy = std::get<CPicture>(*other);
            EXPECT_EQ(*picture->bytes, *copy.bytes);
            EXPECT_EQ(std::tie(picture->format, picture->width, picture->height, picture->placement),
                      std::tie(copy.format, copy.width, copy.height, copy.placement));
        } else if (const auto* equation = std::get_if<CEquation>(&object)) {
            const auto& copy = std::get<CEquation>(*other);
            EXPECT_EQ(std::tie(equation->script, equation->size, equation->color, equation->width, equation->height),
                      std::tie(copy.script, copy.size, copy.color, copy.width, copy.height));
        } else if (const auto* table = std::get_if<CTable>(&object)) {
            EXPECT_EQ(*table, std::get<CTable>(*other)) << id;
        } else if (const auto* shape = std::get_if<CShape>(&object)) {
            EXPECT_TRUE(SameShape(*shape, std::get<CShape>(*other))) << id;
        } else if (const auto* field = std::get_if<CField>(&object)) {
            EXPECT_EQ(field->name, std::get<CField>(*other).name);
        } else {
            EXPECT_EQ(std::get<CBookmark>(object).name, std::get<CBookmark>(*other).name);
        }
    }
    EXPECT_EQ(a.areaTexts, b.areaTexts);
}

// A chapter as the book makes them: two sections, a header whose field shows another text
// on each page, a footer with the page number, a field in the body and a table.
CDocument MakeChapter()
{
    CDocument header;
    header.InsertText("단원 ");
    header.InsertField("unit_name");
    CDocument footer;
    footer.InsertText("쪽 ");
    footer.InsertPageNumber();
    CDocument chapter;
    chapter.AddPageArea(AreaKind::Header, AreaPages::All, header);
    chapter.AddPageArea(AreaKind::Footer, AreaPages::All, footer);
    chapter.InsertText("첫째 단원의 개념 정리");
    chapter.InsertField("EXAM_AREA");
    chapter.InsertText("지문과 문제\t배점");
    chapter.MoveDocEnd();
    for (const char* page : {"둘째 쪽 본문", "셋째 쪽 본문"}) {
        chapter.BreakPage();
        chapter.InsertText(page);
    }
    const char* units[] = {"수와 연산", "수와 연산", "문자와 식"};
    for (int page = 0; page < 3; ++page) {
        EXPECT_TRUE(chapter.GoToField("unit_name{{" + std::to_string(page) + "}}", FieldCaret::Start, FieldSelect::Content));
        chapter.InsertText(units[page]);
    }
    CDocument next;
    next.InsertText("새 구역의 첫 쪽");
    chapter.MoveDocEnd();
    EXPECT_TRUE(chapter.InsertDocument(next, {true, true, true}));
    return chapter;
}

} // namespace

// Documents of the word processor, read and written again: what a reader sees stays (pages,
// text, fields, bookmarks, running texts), and a second round gives the same model object
// for object. Every written package is sound.
TEST(HwpxWriter, CorpusDocumentsComeBackAsTheyWere)
{
    CTempFolder folder;
    size_t tried = 0;
    for (const std::string format : {"hwpx", "hwp"}) {
        for (const std::string& name : CorpusDocumentNames(format)) {
            SCOPED_TRACE(name);
            auto first = LoadDocumentFile(CorpusFolder(format) + "/" + name);
            if (!first)
                continue; // refused documents are the reader tests' business
            ++tried;
            const std::string once = folder / "once.hwpx";
            const std::string twice = folder / "twice.hwpx";
            ASSERT_TRUE(SaveDocumentFile(first.Value(), once));
            ExpectSoundPackage(once);
            auto second = LoadDocumentFile(once);
            ASSERT_TRUE(second) << second.GetError().message;
            EXPECT_EQ(SummarizeDocument(first.Value()), SummarizeDocument(second.Value()));
            ASSERT_TRUE(SaveDocumentFile(second.Value(), twice));
            auto third = LoadDocumentFile(twice);
            ASSERT_TRUE(third) << third.GetError().message;
            ExpectSameModel(second->GetModel(), third->GetModel());
        }
    }
    if (tried == 0)
        GTEST_SKIP() << "the corpus is not at " << CorpusFolder("hwpx");
}

// The running texts reach the word processor as header controls where the text changes,
// and come back exactly from our own part; the preview shows the first page.
TEST(HwpxWriter, RunningTextsAreWrittenWhereTheyChange)
{
    CTempFolder folder;
    CDocument chapter = MakeChapter();
    const std::string path = folder / "chapter.hwpx";
    ASSERT_TRUE(SaveDocumentFile(chapter, path));
    ExpectSoundPackage(path);
    auto parts = ReadParts(path);

    // Page 1 shows the first text in the section's own header, page 3 brings a new header
    // control with the next; page 2 repeats page 1 and needs none.
    const std::string& section = parts["Contents/section0.xml"];
    EXPECT_EQ(CountOccurrences(section, "<hp:header "), 2u);
    EXPECT_LT(section.find("수와 연산"), section.find("문자와 식"));
    EXPECT_LT(section.find("문자와 식"), section.find("셋째 쪽 본문"));
    EXPECT_GT(section.find("문자와 식"), section.find("둘째 쪽 본문"));
    EXPECT_EQ(parts.count("Kestrin/runningTexts.xml"), 1u);
    EXPECT_EQ(parts["Preview/PrvText.txt"].rfind("첫째 단원의 개념 정리", 0), 0u);
    EXPECT_EQ(parts["Preview/PrvImage.png"].substr(1, 3), "PNG");

    auto loaded = LoadDocumentFile(path);
    ASSERT_TRUE(loaded) << loaded.GetError().message;
    EXPECT_TRUE(loaded->GetModel().unshownContent.empty());
    EXPECT_EQ(SummarizeDocument(chapter), SummarizeDocument(loaded.Value()));
    ExpectSameModel(chapter.GetModel(), loaded->GetModel());
}

// A reader we did not write (an HWPX reader from the npm registry, installed into the build
// folder by make test) reads the text we wrote. It drops text runs that hold only digits, so
// the document has none.
TEST(HwpxWriter, AnotherReaderReadsOurText)
{
    const std::string peer = std::string(std::getenv("KESTRIN_BIN_DIR") ? std::getenv("KESTRIN_BIN_DIR") : "build/bin") +
                             "/../peers/node_modules/.bin/hwpxjs";
    if (!PathExists(peer))
        GTEST_SKIP() << "the npm peer is not installed at " << peer << " (scripts/setup-peers)";
    CTempFolder folder;
    CDocument chapter = MakeChapter();
    const std::string path = folder / "chapter.hwpx";
    ASSERT_TRUE(SaveDocumentFile(chapter, path));
    const std::string read = RunAndRead("node " + Quote(peer) + " txt " + Quote(path));
    EXPECT_EQ(ComparableText(read), ComparableText(chapter.GetModel().GetPlainText())) << read;
}
