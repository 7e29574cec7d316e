/*
 * Builds preview documents the way the book generator does. Each Compose function opens a page
 * template from the content folder through LoadTemplate, inserts frame documents and item pieces
 * read out of password zip archives, and fills named fields. Item facts are read back from the
 * one-line records of index.json, and archive and picture paths come from the same path helpers
 * that laid the folder out. Fields are found by name with a numeric suffix for the item or page,
 * and a missing field is passed over without an error. RenderPages then turns a finished document
 * into one PNG per page.
 */
#include "BookPreview.h"

#include "ContentFolder.h"
#include "QrPng.h"
#include "docengine/ColumnPadding.h"
#include "docengine/DocumentFile.h"
#include "docengine/PageFrame.h"
#include "platform/settings/Settings.h"
#include "platform/zip/ZipArchive.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// Largest entry LoadEntry asks ReadEntry for: 16 << 20 bytes, that is 16 MiB.
constexpr size_t kMaxEntryBytes = 16u << 20;
// The size the book generator gives a QR picture, in points (9 mm).
constexpr double kQrSize = 25.5;

// Formats into a fixed 256-byte buffer, so snprintf cuts longer output to 255 bytes. Braces are
// not printf syntax and stay literal: "EXAM_AREA{{%d}}" with 3 gives "EXAM_AREA{{3}}", which is
// the field name the frames are searched for.
std::string Printf(const char* pattern, auto... values)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, pattern, values...);
    return buffer;
}

// Opens the archive, sets the password, reads one entry and closes the archive before the read
// result is checked, so both paths close it. A failed open or read returns that error; otherwise
// the bytes are parsed as a document. Close's own result is dropped.
Result<CDocument> LoadEntry(const std::string& archivePath, const std::string& password, const std::string& entry)
{
    CZipArchive archive;
    if (auto opened = archive.Open(archivePath, ZipOpenMode::Open); !opened)
        return opened.GetError();
    archive.SetPassword(password);
    auto bytes = archive.ReadEntry(entry, kMaxEntryBytes);
    archive.Close().IsOk();
    if (!bytes)
        return bytes.GetError();
    return LoadDocumentBytes(*bytes);
}

// What the composers need of one item: its type, which picks frames and entry names, its passage
// key, where 0 means none, and its difficulty.
struct CItemFacts {
    std::string type;
    int32_t passage = 0;
    int difficulty = 2;
};

// The facts the book description would carry, read back from index.json's one-line records.
Result<CItemFacts> ReadItemFacts(const std::string& contentFolder, uint32_t key)
{
    std::ifstream in(contentFolder + "/index.json");
    std::string line;
    // The marker copies BuildIndexJson's exact spacing, and the quote, colon, space and trailing
    // comma keep key 12 from matching a record for 112 or 120. Each call rescans the file from the
    // top; a missing file finds nothing and ends in NotFound.
    const std::string marker = Printf("\"exam_key\": %u,", key);
    while (std::getline(in, line)) {
        if (line.find(marker) == std::string::npos)
            continue;
        CItemFacts facts;
        // A record without the obj marker counts as "sub".
        facts.type = line.find("\"exam_type\": \"obj\"") != std::string::npos ? "obj" : "sub";
        int passage = 0;
        int difficulty = 0;
        // sscanf starts at the field name so its literal text matches and %d reads the number
        // after it. An absent field leaves 0, so a record with no difficulty reaches Stars as 0
        // and gets the two-star default.
        size_t at = line.find("\"examtext_key\": ");
        if (at != std::string::npos)
            std::sscanf(line.c_str() + at, "\"examtext_key\": %d", &passage);
        at = line.find("\"difficulty\": ");
        if (at != std::string::npos)
            std::sscanf(line.c_str() + at, "\"difficulty\": %d", &difficulty);
        facts.passage = passage;
        facts.difficulty = difficulty;
        return facts;
    }
    return MakeError(ErrorKind::NotFound, "item " + std::to_string(key) + " is not in index.json");
}

// Four-star rating text; values 1, 3 and 4 have their own strings and every other value gives the
// two-star string.
std::string Stars(int difficulty)
{
    switch (difficulty) {
    case 1: return "★☆☆☆";
    case 3: return "★★★☆";
    case 4: return "★★★★";
    default: return "★★☆☆";
    }
}

// Inserts the text only when the caret reached the named field, so a template without that field
// is skipped with no error.
void FillText(CDocument& document, const std::string& field, FieldCaret where, FieldSelect select,
              const std::string& text)
{
    if (document.GoToField(field, where, select))
        document.InsertText(text);
}

// Inserts a loaded document at the field; nothing happens when the load failed or the field is
// missing, and the insert's own result is dropped.
void FillDocument(CDocument& document, const std::string& field, FieldCaret where, const Result<CDocument>& content)
{
    if (content && document.GoToField(field, where, FieldSelect::None))
        document.InsertDocument(*content, CInsertOptions{}).IsOk();
}

// Reads the whole PNG file into a shared buffer and makes a square picture, size points on each
// side; an unreadable file gives an empty buffer.
CPicture PngPicture(const std::string& path, double size)
{
    std::ifstream in(path, std::ios::binary);
    auto bytes = std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return CPicture{bytes, "png", size, size, {}};
}

} // namespace

// The template lives at contentFolder/FormatPath(set, kind, key): kind "unit", key 5 and set
// "basic" give .../basic/unit/5.hwp.
Result<CDocument> LoadTemplate(const CPreviewSources& sources, const std::string& kind, int key)
{
    return LoadDocumentFile(sources.contentFolder + "/" + FormatPath(sources.formatSet, kind, key));
}

Result<CDocument> ComposeExamSection(const CPreviewSources& sources, const CPreviewSection& section, int templateKey)
{
    // Key 112 is looked up under the "s-test" kind, every other key under "s-exam".
    auto opened = LoadTemplate(sources, templateKey == 112 ? "s-test" : "s-exam", templateKey);
    if (!opened)
        return opened.GetError();
    CDocument document = std::move(*opened);
    document.MoveDocBegin();
    document.InsertBookmark("preview");
    const std::string examPassword = GetSetting("exam_password");
    int objectiveCount = 0;
    // Each item is laid out in turn: the start of a column, its passage if it has one, then the
    // frame for its type, whose numbered areas are filled with this item's index.
    for (size_t i = 0; i < section.itemKeys.size(); ++i) {
        const uint32_t key = section.itemKeys[i];
        auto facts = ReadItemFacts(sources.contentFolder, key);
        if (!facts)
            return facts.GetError();
        if (i == 0) {
            document.MoveDocBegin();
        } else {
            // Items after the first are moved to a column top. PadToColumnTop is given only three
            // steps, going to the end, reading the caret's line and breaking a line, and works
            // with those alone.
            PadToColumnTop(CColumnPaddingSteps{[&document] { document.MoveDocEnd(); },
                                               [&document] { return document.GetCaretStatus().line; },
                                               [&document] { document.BreakLine(); }});
        }
        // The passage comes from its own archive under a separate password. If it fails to load,
        // the line breaks after it are still added.
        if (facts->passage > 0) {
            auto passage = LoadEntry(sources.contentFolder + "/" + PassageArchivePath(facts->passage),
                                     GetSetting("examtext_password"), "text.hwp");
            if (passage)
                document.InsertDocument(*passage, CInsertOptions{}).IsOk();
            document.MoveDocEnd();
            document.BreakLine();
            document.BreakLine();
            document.MoveDocEnd();
        }
        // A missing frame ends the whole section with an error, while item pieces that fail to
        // load are only left out.
        auto frame = LoadDocumentFile(sources.hwpFileFolder + "/" + facts->type + "_format.hwp");
        if (!frame)
            return frame.GetError();
        document.InsertDocument(*frame, CInsertOptions{}).IsOk();

        const std::string archive = sources.contentFolder + "/" + ExamArchivePath(key);
        const int n = static_cast<int>(i);
        // Fields are numbered by item position, so only the frame just inserted holds fields
        // ending in {{n}}, and earlier frames' fields are not matched again.
        FillDocument(document, Printf("EXAM_AREA{{%d}}", n), FieldCaret::Start,
                     LoadEntry(archive, examPassword, facts->type + "-exam.hwp"));
        // The choices areas count obj items alone: for items sub, obj, obj the choices go to
        // OBJ_AREA{{0}} and OBJ_AREA{{1}}, while those items' other fields use {{1}} and {{2}}.
        if (facts->type == "obj") {
            FillDocument(document, Printf("OBJ_AREA{{%d}}", objectiveCount), FieldCaret::Start,
                         LoadEntry(archive, examPassword, "obj-objective.hwp"));
            ++objectiveCount;
        }
        // Printed numbers are 1-based and two digits: index 0 prints "01", index 11 prints "12".
        FillText(document, Printf("EXAM_NO_AREA{{%d}}", n), FieldCaret::Start, FieldSelect::None, Printf("%02d", n + 1));
        FillText(document, Printf("HIDDEN_AREA{{%d}}", n), FieldCaret::Start, FieldSelect::None, std::to_string(key));
        if (section.printExamKey)
            FillText(document, Printf("EXAM_KEY_AREA{{%d}}", n), FieldCaret::End, FieldSelect::None,
                     Printf("◈강의번호 : %u", key));
        if (section.printDifficulty)
            FillText(document, Printf("QR_CODE_AREA{{%d}}", n), FieldCaret::End, FieldSelect::None,
                     "난이도 : " + Stars(facts->difficulty));
    }

    // Integer division makes this true only for fewer than two pages. A page break is then added
    // so the header loops run over two pages, and the character before the end is deleted again
    // afterwards.
    const bool onePage = document.GetPageCount() / 2 == 0;
    if (onePage) {
        document.MoveDocEnd();
        document.BreakPage();
    }
    // The page count is read again on every pass, and page fields are numbered from 0.
    for (int page = 0; page < document.GetPageCount(); ++page)
        FillText(document, Printf("section_name{{%d}}", page), FieldCaret::Start, FieldSelect::Content, section.sectionName);
    for (int page = 0; page < document.GetPageCount(); ++page) {
        FillText(document, Printf("page_bunit_name{{%d}}", page), FieldCaret::Start, FieldSelect::Content, section.bigUnitName);
        FillText(document, Printf("odd_section_name{{%d}}", page), FieldCaret::Start, FieldSelect::Content, section.subTitle);
        FillText(document, Printf("even_section_name{{%d}}", page), FieldCaret::Start, FieldSelect::Content, section.subTitle);
        FillText(document, Printf("page_grade_name{{%d}}", page), FieldCaret::Start, FieldSelect::Content, section.gradeName);
    }
    if (onePage) {
        document.MoveDocEnd();
        document.DeleteBackward();
    }
    return document;
}

Result<CDocument> ComposeAnswerSheet(const CPreviewSources& sources, const CPreviewSection& section)
{
    auto opened = LoadTemplate(sources, "answer", 120);
    if (!opened)
        return opened.GetError();
    CDocument document = std::move(*opened);
    document.MoveDocBegin();
    // The heading frame goes in at the document start, and 60 percent line spacing is set at the
    // caret just after it.
    auto heading = LoadDocumentFile(sources.hwpFileFolder + "/section_name_format.hwp");
    if (!heading)
        return heading.GetError();
    document.InsertDocument(*heading, CInsertOptions{}).IsOk();
    document.SetLineSpacing(LineSpacingType::Percent, 60);
    // A sectionName of "기출 문제" prints as "[기출 문제] 기출".
    FillText(document, "section_name", FieldCaret::End, FieldSelect::None, "[" + section.sectionName + "] 기출");
    document.MoveDocEnd();
    document.BreakLine();
    const std::string examPassword = GetSetting("exam_password");
    for (size_t i = 0; i < section.itemKeys.size(); ++i) {
        const uint32_t key = section.itemKeys[i];
        auto facts = ReadItemFacts(sources.contentFolder, key);
        if (!facts)
            return facts.GetError();
        const std::string archive = sources.contentFolder + "/" + ExamArchivePath(key);
        // The explanation is loaded before the block because its result picks the block:
        // all_answer_line.hwp when the entry loaded, all_answer_line1.hwp otherwise.
        auto explanation = LoadEntry(archive, examPassword, facts->type + "-explain.hwp");
        document.MoveDocEnd();
        auto block = LoadDocumentFile(sources.hwpFileFolder + (explanation ? "/all_answer_line.hwp" : "/all_answer_line1.hwp"));
        if (!block)
            return block.GetError();
        document.InsertDocument(*block, CInsertOptions{}).IsOk();
        const int n = static_cast<int>(i);
        FillText(document, Printf("NO_AREA{{%d}}", n), FieldCaret::End, FieldSelect::None, Printf("%02d", n + 1));
        const std::string qr = sources.contentFolder + "/" + QrPicturePath(key);
        // The picture is placed only when the file exists, which WriteContentFolder arranges only
        // for items with hasQr set, and when the block has the field.
        if (fs::exists(qr) && document.GoToField(Printf("QR_CODE_AREA{{%d}}", n), FieldCaret::End, FieldSelect::None))
            document.InsertPicture(PngPicture(qr, kQrSize));
        FillText(document, Printf("EXAM_KEY_AREA{{%d}}", n), FieldCaret::End, FieldSelect::None, Printf("◈강의번호 %u", key));
        FillDocument(document, Printf("ANSWER_AREA{{%d}}", n), FieldCaret::End,
                     LoadEntry(archive, examPassword, facts->type + "-answer.hwp"));
        if (explanation) {
            FillDocument(document, Printf("EXPLAIN_AREA{{%d}}", n), FieldCaret::End, explanation);
            // After the explanation is inserted, the caret goes to the end of its field and one
            // character forward is deleted.
            if (document.GoToField(Printf("EXPLAIN_AREA{{%d}}", n), FieldCaret::End, FieldSelect::None))
                document.DeleteForward();
        }
        // Each block ends with a line break, so the next item's block starts on a new line.
        document.BreakLine();
    }
    return document;
}

Result<CDocument> ComposeCover(const CPreviewSources& sources, const std::string& bookCode)
{
    auto opened = LoadTemplate(sources, "cover", 101);
    if (!opened)
        return opened.GetError();
    CDocument document = std::move(*opened);
    // The cover gets fixed sample texts; only the book code and its QR picture come from the
    // caller.
    FillText(document, "book_name", FieldCaret::Start, FieldSelect::Content, "고등 국어 내신 완성");
    FillText(document, "sub_title", FieldCaret::Start, FieldSelect::Content, "문학 · 독서 · 문법 1학기 기출 문제집");
    FillText(document, "grade_name", FieldCaret::Start, FieldSelect::Content, "고1");
    FillText(document, "school_name", FieldCaret::Start, FieldSelect::Content, "한빛고등학교");
    FillText(document, "book_code", FieldCaret::Start, FieldSelect::Content, bookCode);
    // The QR encodes the book code in the default style; when it cannot be made, the cover is
    // returned without the picture.
    auto png = MakeQrPng(bookCode);
    if (png && document.GoToField("book_qr_code", FieldCaret::Start, FieldSelect::Content))
        document.InsertPicture(CPicture{std::make_shared<std::vector<uint8_t>>(*png), "png", kQrSize, kQrSize, {}});
    return document;
}

Result<CDocument> ComposeContents(const CPreviewSources& sources, const std::vector<std::string>& lines)
{
    auto opened = LoadTemplate(sources, "index", 103);
    if (!opened)
        return opened.GetError();
    CDocument document = std::move(*opened);
    std::string text;
    // Lines are joined with CRLF between them and none after the last; an empty list gives empty
    // text.
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "\r\n") + line;
    FillText(document, "chapter_list", FieldCaret::End, FieldSelect::None, text);
    return document;
}

Result<CDocument> ComposeUnitPage(const CPreviewSources& sources, int key, const std::string& name,
                                  const std::vector<std::string>& bigUnits)
{
    auto opened = LoadTemplate(sources, "unit", key);
    if (!opened)
        return opened.GetError();
    CDocument document = std::move(*opened);
    FillText(document, "chapter_name", FieldCaret::Start, FieldSelect::Content, name);
    std::string text;
    // Unlike the contents list, each unit name is followed by CRLF, so the text ends in one.
    for (const std::string& unit : bigUnits)
        text += unit + "\r\n";
    FillText(document, "bunit_list", FieldCaret::Start, FieldSelect::Content, text);
    return document;
}

Result<std::vector<std::string>> RenderPages(CDocument& document, const std::string& folder,
                                             const std::string& name, double dotsPerInch)
{
    std::error_code error;
    // A folder that cannot be made is not reported here; it shows up as the first save error.
    fs::create_directories(folder, error);
    std::vector<std::string> paths;
    // File names count pages from 1: page 0 of "exam" becomes exam-1.png. The first page that
    // fails to build or save ends the run with its error, and earlier files stay.
    for (int page = 0; page < document.GetPageCount(); ++page) {
        auto frame = document.BuildPageFrame(page);
        if (!frame)
            return frame.GetError();
        const std::string path = folder + "/" + name + Printf("-%d.png", page + 1);
        if (auto saved = SavePageFramePng(*frame, path, dotsPerInch); !saved)
            return saved.GetError();
        paths.push_back(path);
    }
    return paths;
}
