/*
 * Loads one document and writes it as PDF, plain text, HWPX, or PNG of the first or every page.
 * WriteOutput dispatches on the format, and each writer returns the count that ends up in
 * CConverted. A load failure gets a "cannot open" prefix; writer errors pass up unchanged.
 */
#include "docconvert/ConvertDocument.h"

#include "docengine/DocumentFile.h"
#include "docengine/render/DocumentRender.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

Result<void> WriteFileWhole(const std::string& path, const std::string& content)
{
    // Content goes to path + ".part" first and is renamed onto path only after every byte is
    // written and the file is closed. A reader therefore sees the old file or the whole new one.
    // O_NOFOLLOW refuses a symbolic link at the temporary name.
    const std::string temporary = path + ".part";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return MakeError(ErrorKind::Io, "cannot create " + path + ": " + std::strerror(errno));
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t wrote = ::write(fd, content.data() + done, content.size() - done);
        // An interrupted write is retried; a zero-byte write or any other error ends the loop with
        // done short of the size.
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            break;
        done += static_cast<size_t>(wrote);
    }
    // errno is taken before close, so the write's error is not replaced by close's; when every
    // byte went out, a failed close or rename reports its own errno.
    const int writeError = done == content.size() ? 0 : errno;
    const bool closed = ::close(fd) == 0;
    if (writeError != 0 || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
        // The temporary is unlinked on every failure, so no ".part" file stays behind.
        const int error = writeError != 0 ? writeError : errno;
        ::unlink(temporary.c_str());
        return MakeError(ErrorKind::Io, "cannot write " + path + ": " + std::strerror(error));
    }
    return Ok();
}

Result<int> WriteText(CDocument& document, const std::string& output)
{
    std::string text = document.GetPlainText();
    // Paragraphs are the newlines plus one: "a\nb" counts 2 and an empty text counts 1. The
    // newline appended after is not counted.
    const int paragraphs = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    text += '\n';
    if (auto written = WriteFileWhole(output, text); !written)
        return written.GetError();
    return paragraphs;
}

Result<int> WritePdf(CDocument& document, const std::string& output)
{
    if (auto written = RenderDocumentPdf(document, output); !written)
        return written.GetError();
    return document.GetPageCount();
}

// Every page as its own picture; when one fails, the pictures written before it go too, so
// no half set of pages is left behind.
Result<int> WriteEveryPage(CDocument& document, const std::string& output, double dotsPerInch)
{
    const int pages = document.GetPageCount();
    for (int page = 0; page < pages; ++page) {
        auto written = RenderPagePng(document, page, dotsPerInch, NumberedPictureName(output, page + 1));
        if (!written) {
            // Only pages before the failed one are removed; names start from 1, so earlier + 1
            // matches the name each was written under.
            for (int earlier = 0; earlier < page; ++earlier)
                std::remove(NumberedPictureName(output, earlier + 1).c_str());
            return written.GetError();
        }
    }
    return pages;
}

} // namespace

std::string NumberedPictureName(const std::string& output, int page)
{
    const fs::path path(output);
    // Example: "out/book.png" and page 3 give "out/book-3.png"; an output without extension stays
    // without, "out/book" giving "out/book-3".
    return (path.parent_path() / path.stem()).string() + "-" + std::to_string(page) + path.extension().string();
}

namespace {

Result<int> WriteOutput(CDocument& document, const CConvertJob& job, const CConvertSettings& settings)
{
    switch (settings.format) {
    case OutputFormat::Pdf:
        return WritePdf(document, job.output);
    case OutputFormat::Text:
        return WriteText(document, job.output);
    case OutputFormat::Hwpx:
        if (auto written = SaveDocumentFile(document, job.output); !written)
            return written.GetError();
        return document.GetPageCount();
    case OutputFormat::Png:
        // Without --all-pages only page 0 is written, under the output name itself, and the count
        // is 1.
        if (settings.pngPages == PngPages::All)
            return WriteEveryPage(document, job.output, settings.dotsPerInch);
        if (auto written = RenderPagePng(document, 0, settings.dotsPerInch, job.output); !written)
            return written.GetError();
        return 1;
    }
    // Reached only for a format value outside the named cases.
    return MakeError(ErrorKind::Unsupported, "unknown output format");
}

} // namespace

Result<CConverted> ConvertDocument(const CConvertJob& job, const CConvertSettings& settings)
{
    auto document = LoadDocumentFile(job.input);
    if (!document)
        return MakeError(document.GetError().kind, "cannot open: " + document.GetError().message);
    auto written = WriteOutput(*document, job, settings);
    if (!written)
        return written.GetError();
    // The count comes from the writer; the unshown kinds come from the loaded model, whatever the
    // format.
    return CConverted{*written, document->GetModel().unshownContent};
}
