/*
 * Walks a content folder for HWP documents and can convert them all to HWP 5. The walk finds both
 * loose .hwp files and .hwp entries in zip archives that need a password, and hands each to a
 * visitor with its path, its entry name (empty for a loose file) and its bytes. Conversion loads
 * each document, writes its model as HWP 5 and overwrites loose files in place. Documents from
 * archives are gathered per archive during the walk, and each archive is rebuilt afterwards with
 * every entry in its original order. Both stop at the first error and return it.
 */
#include "Hwp5Content.h"

#include "Hwp5Writer.h"

#include "docengine/DocumentFile.h"
#include "platform/settings/Settings.h"
#include "platform/zip/ZipArchive.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace fs = std::filesystem;

namespace {

// Limit for one archive entry: 64 << 20 bytes, i.e. 64 MiB.
constexpr size_t kMaxDocumentSize = 64u << 20;

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string PasswordOf(const std::string& archive)
{
    // An archive whose name ends in "-text.zip" takes the examtext_password setting, and any other
    // takes exam_password.
    return GetSetting(EndsWith(archive, "-text.zip") ? "examtext_password" : "exam_password");
}

std::vector<std::string> FilesBelow(const std::string& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files.push_back(entry.path().string());
    }
    // Sorted so the visiting order does not depend on the directory iterator's unspecified order.
    std::sort(files.begin(), files.end());
    return files;
}

Result<std::vector<uint8_t>> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return MakeError(ErrorKind::Io, "cannot read " + path);
    // Reads the whole file.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The document's model written as HWP 5.
Result<std::vector<uint8_t>> AsHwp5(const CContentDocument& document)
{
    // Loads whichever format the bytes hold, then writes the loaded model as HWP 5.
    auto loaded = LoadDocumentBytes(document.bytes);
    if (!loaded)
        return MakeError(loaded.GetError().kind, document.path + " " + document.entry + ": " + loaded.GetError().message);
    return WriteHwp5Bytes(loaded->GetModel());
}

Result<void> WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes before the stream state is checked, so a failed flush is reported as well.
    out.close();
    return out ? Ok() : MakeError(ErrorKind::Io, "cannot write " + path);
}

} // namespace

Result<void> ForEachContentDocument(const std::string& folder, const std::function<Result<void>(const CContentDocument&)>& visit)
{
    for (const std::string& path : FilesBelow(folder)) {
        if (EndsWith(path, ".hwp")) {
            auto bytes = ReadBytes(path);
            if (!bytes)
                return bytes.GetError();
            // A failing visitor stops the walk, and its error is returned unchanged.
            if (auto visited = visit({path, "", std::move(*bytes)}); !visited)
                return visited;
        } else if (EndsWith(path, ".zip")) {
            CZipArchive archive;
            if (auto opened = archive.Open(path, ZipOpenMode::Open); !opened)
                return opened;
            // The password must be set before any entry is read.
            archive.SetPassword(PasswordOf(path));
            for (const std::string& entry : archive.GetEntryNames()) {
                // Entries that are not .hwp are neither visited nor counted.
                if (!EndsWith(entry, ".hwp"))
                    continue;
                auto bytes = archive.ReadEntry(entry, kMaxDocumentSize);
                if (!bytes)
                    return MakeError(bytes.GetError().kind, path + " " + entry + ": " + bytes.GetError().message);
                if (auto visited = visit({path, entry, std::move(*bytes)}); !visited)
                    return visited;
            }
        }
    }
    return Ok();
}

Result<size_t> ConvertContentToHwp5(const std::string& folder)
{
    // Archive by archive: every entry is kept, in its order, the documents rewritten.
    std::map<std::string, std::vector<std::pair<std::string, std::vector<uint8_t>>>> archives;
    size_t converted = 0;
    auto converting = ForEachContentDocument(folder, [&](const CContentDocument& document) -> Result<void> {
        auto written = AsHwp5(document);
        if (!written)
            return written.GetError();
        ++converted;
        // A loose file can be overwritten during the walk because FilesBelow listed every path
        // beforehand.
        if (document.entry.empty())
            return WriteBytes(document.path, *written);
        // Writing archive entries is put off until the walk has finished reading the archives.
        archives[document.path].push_back({document.entry, std::move(*written)});
        return Ok();
    });
    if (!converting)
        return converting.GetError();
    // std::map rebuilds the archives in path order.
    for (const auto& [path, documents] : archives) {
        CZipArchive source;
        if (auto opened = source.Open(path, ZipOpenMode::Open); !opened)
            return opened.GetError();
        source.SetPassword(PasswordOf(path));
        std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
        for (const std::string& entry : source.GetEntryNames()) {
            // A rewritten entry replaces the original bytes, and every other entry is copied
            // unchanged.
            auto rewritten = std::find_if(documents.begin(), documents.end(), [&](const auto& document) { return document.first == entry; });
            if (rewritten != documents.end()) {
                entries.push_back(*rewritten);
                continue;
            }
            auto bytes = source.ReadEntry(entry, kMaxDocumentSize);
            if (!bytes)
                return bytes.GetError();
            entries.push_back({entry, std::move(*bytes)});
        }
        (void)source.Close();
        CZipArchive archive;
        if (auto opened = archive.Open(path, ZipOpenMode::Create); !opened)
            return opened.GetError();
        archive.SetPassword(PasswordOf(path));
        for (const auto& [entry, bytes] : entries) {
            if (auto added = archive.AddData(entry, bytes); !added) {
                // Discard drops the partly written archive before the error is returned.
                archive.Discard();
                return added.GetError();
            }
        }
        if (auto closed = archive.Close(); !closed)
            return closed.GetError();
    }
    // Counts every converted document, loose or in an archive.
    return converted;
}
