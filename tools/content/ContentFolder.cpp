/*
 * Writes the content folder from the parsed sources in a fixed order: each page template is built
 * once and saved under each format set, then one password zip per item plus its QR picture when
 * hasQr is set, one zip per passage, and last schools.json and index.json. Documents are first
 * saved into a .scratch folder and packed from there by CArchiveWriter, and the scratch folder is
 * removed after a complete run. The path helpers map keys to server paths and are shared with the
 * preview code that reads the folder back.
 */
#include "ContentFolder.h"

#include "ItemDocuments.h"
#include "PageTemplates.h"
#include "QrPng.h"
#include "platform/settings/Settings.h"
#include "platform/zip/ZipArchive.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Same fixed 256-byte buffer as the preview's Printf; output past 255 bytes is cut.
std::string Format(const char* pattern, auto... values)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, pattern, values...);
    return buffer;
}

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) < 0x20)
            out += Format("\\u%04x", static_cast<unsigned>(c));
        else
            out += c;
    }
    return out + "\"";
}

// Makes the parent folders first, then truncates and writes; a folder that cannot be made shows up
// as a write failure on the path.
Result<void> WriteText(const fs::path& path, const std::string& text)
{
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out)
        return MakeError(ErrorKind::Io, "cannot write " + path.string());
    return Ok();
}

// Packs the documents, saved one by one into the scratch folder, into a password archive.
class CArchiveWriter {
public:
    CArchiveWriter(std::string scratch) : m_scratch(std::move(scratch)) {}

    Result<void> Add(const std::string& entryName, Result<CDocBuilder> document)
    {
        if (!document)
            return document.GetError();
        // Scratch names come from the entry count, so a writer's files are 0.hwp, 1.hwp and on;
        // each writer here is written out before the next is made.
        const std::string path = m_scratch + "/" + std::to_string(m_entries.size()) + ".hwp";
        if (auto saved = document->Save(path); !saved)
            return saved;
        m_entries.push_back({entryName, path});
        return Ok();
    }

    Result<void> Write(const fs::path& archivePath, const std::string& password)
    {
        std::error_code error;
        fs::create_directories(archivePath.parent_path(), error);
        CZipArchive archive;
        // A failed add discards the half-built archive. Scratch files are removed once Close has
        // run, whatever it returned, and the list is cleared for reuse.
        if (auto opened = archive.Open(archivePath.string(), ZipOpenMode::Create); !opened)
            return opened;
        archive.SetPassword(password);
        for (const auto& [entry, path] : m_entries) {
            if (auto added = archive.AddNewFile(path, entry); !added) {
                archive.Discard();
                return added;
            }
        }
        auto closed = archive.Close();
        for (const auto& [entry, path] : m_entries)
            fs::remove(path, error);
        m_entries.clear();
        return closed;
    }

private:
    std::string m_scratch;
    std::vector<std::pair<std::string, std::string>> m_entries;
};

// Entries per item: TYPE-exam.hwp, TYPE-objective.hwp for obj only, TYPE-answer.hwp, and
// TYPE-explain.hwp only when explain has lines. The preview picks its answer block by whether that
// last entry loads.
Result<void> WriteItemArchive(const CItemSource& item, const fs::path& folder, const std::string& scratch)
{
    CArchiveWriter archive(scratch);
    const std::string& type = item.type;
    if (auto added = archive.Add(type + "-exam.hwp", BuildQuestionDocument(item)); !added)
        return added;
    if (type == "obj") {
        if (auto added = archive.Add(type + "-objective.hwp", BuildChoicesDocument(item)); !added)
            return added;
    }
    if (auto added = archive.Add(type + "-answer.hwp", BuildAnswerDocument(item)); !added)
        return added;
    if (!item.explain.empty()) {
        if (auto added = archive.Add(type + "-explain.hwp", BuildExplanationDocument(item)); !added)
            return added;
    }
    return archive.Write(folder / ExamArchivePath(item.key), GetSetting("exam_password"));
}

// Each item is one line beginning "exam_key": K, because ReadItemFacts finds items by that exact
// text on one line. answer_type is 1 for obj and 2 for any other type.
std::string BuildIndexJson(const CContentSources& sources)
{
    std::string json = "{\n  \"items\": [\n";
    bool first = true;
    for (const auto& [key, item] : sources.items) {
        json += first ? "" : ",\n";
        first = false;
        json += Format("    {\"exam_key\": %u, \"examtext_key\": %d, \"exam_type\": ", key, item.passage) +
                JsonString(item.type) + ", \"pat_name\": " + JsonString(item.pattern) +
                Format(", \"difficulty\": %d, \"answer_type\": %d, \"has_explanation\": %s, \"has_qr\": %s, ",
                       item.difficulty, item.type == "obj" ? 1 : 2, item.explain.empty() ? "false" : "true",
                       item.hasQr ? "true" : "false") +
                "\"source\": " + JsonString(item.sourceFile) + "}";
    }
    json += "\n  ]\n}\n";
    return json;
}

} // namespace

// Splits the key into digit groups: 1234567 gives d6-001/d4-23/d2-45/ek-1234567/1234567-exam.zip.
std::string ExamArchivePath(uint32_t key)
{
    return Format("websvr/contents/common/exam/d6-%03u/d4-%02u/d2-%02u/ek-%u/%u-exam.zip", key / 1000000,
                  (key % 1000000) / 10000, (key % 10000) / 100, key, key);
}

// The passage key splits the same way with two groups: 12345 gives
// d4-01/d2-23/etk-12345/12345-text.zip.
std::string PassageArchivePath(int32_t key)
{
    const unsigned k = static_cast<unsigned>(key);
    return Format("websvr/contents/common/examtext/d4-%02u/d2-%02u/etk-%u/%u-text.zip", k / 10000,
                  (k % 10000) / 100, k, k);
}

// The folder is key / 1000 and the file name pads the key to nine digits: 1234567 gives
// contents/1/qr_code/1234/B001234567.png.
std::string QrPicturePath(uint32_t key)
{
    return Format("contents/1/qr_code/%u/B%09u.png", key / 1000, key);
}

std::string FormatPath(const std::string& formatSet, const std::string& kind, int key)
{
    return "websvr/contents/common/velmoraformatfile/" + formatSet + "/" + kind + "/" + std::to_string(key) + ".hwp";
}

Result<void> WriteContentFolder(const CContentSources& sources, const std::string& folderText,
                                const CContentOptions& options)
{
    const fs::path folder(folderText);
    const std::string scratch = (folder / ".scratch").string();
    std::error_code error;
    fs::create_directories(scratch, error);
    if (error)
        return MakeError(ErrorKind::Io, "cannot make " + scratch);

    // A template that fails to build ends the run, with its key added to the message.
    for (const CFormatTemplate& format : ListFormatTemplates(sources)) {
        auto document = format.build();
        if (!document)
            return MakeError(document.GetError().kind, "template " + std::to_string(format.key) + ": " +
                                                           document.GetError().message);
        for (const std::string& set : options.formatSets) {
            const fs::path path = folder / FormatPath(set, format.kind, format.key);
            fs::create_directories(path.parent_path(), error);
            if (auto saved = document->Save(path.string()); !saved)
                return saved;
        }
    }

    for (const auto& [key, item] : sources.items) {
        if (auto written = WriteItemArchive(item, folder, scratch); !written)
            return MakeError(written.GetError().kind, "item " + std::to_string(key) + ": " + written.GetError().message);
        if (!item.hasQr)
            continue;
        // lectureAddress is used as a printf pattern with the key as its one argument, so it holds
        // one %u.
        auto png = MakeQrPng(Format(options.lectureAddress.c_str(), key), CQrPngStyle{6, 4});
        if (!png)
            return png.GetError();
        const fs::path picture = folder / QrPicturePath(key);
        fs::create_directories(picture.parent_path(), error);
        if (auto written = WriteFileAtomically(picture.string(), *png); !written)
            return written;
    }

    // Passage archives use the examtext_password setting, the same one the preview reads them
    // with.
    for (const auto& [key, passage] : sources.passages) {
        CArchiveWriter archive(scratch);
        if (auto added = archive.Add("text.hwp", BuildPassageDocument(passage)); !added)
            return added;
        if (auto written = archive.Write(folder / PassageArchivePath(key), GetSetting("examtext_password")); !written)
            return written;
    }

    if (auto written = WriteText(folder / "schools.json",
                                 "{\"7\": {\"school_name\": \"한빛고등학교\", \"school_logo\": \"hanbit.png\"}}\n");
        !written)
        return written;
    // index.json is written after every archive and picture it lists.
    if (auto written = WriteText(folder / "index.json", BuildIndexJson(sources)); !written)
        return written;
    // The scratch folder is removed only here; an earlier return leaves it in place.
    fs::remove_all(scratch, error);
    return Ok();
}
