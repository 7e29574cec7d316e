// Joins real word-processor documents into one long document, so that the converter can be
// measured on a book-sized input of real content:
//   real_book_maker <corpus folder> <output.hwpx> [pages]
// reads <corpus>/hwpx/*.hwpx and then <corpus>/hwp/*.hwp, each folder in byte order of the
// file names, and inserts them one after another at the end of an empty document, each as a
// chapter of its own: it keeps its section (so it starts on a new page with its own page
// definition, headers and footers), its char shapes and its paragraph shapes. After the last
// document the list starts again from the first, until the joined document has at least
// `pages` pages (400 unless given) by the layout's count. The result is saved as HWPX and
// read back, and its pages counted again. Documents that do not open (the distribution
// document, whose text is encrypted) are named on standard error and left out.
//
// Every chapter is one line on standard output: its number, round, file, its own page count
// and the pages it added to the book. A chapter that adds a different number of pages than it
// has on its own is marked, since its content was meant to go over unchanged.

#include "docengine/Document.h"
#include "docengine/DocumentFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct CSourceDocument {
    std::string path;
    CDocument document;
    int pages = 0;
};

std::vector<std::string> ListFolder(const std::filesystem::path& folder, const std::string& extension)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file() && entry.path().extension() == extension)
            names.push_back(entry.path().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The documents that open, in the joining order; those that do not are named on stderr.
std::vector<CSourceDocument> OpenCorpus(const std::filesystem::path& corpus)
{
    std::vector<std::string> paths = ListFolder(corpus / "hwpx", ".hwpx");
    const std::vector<std::string> hwp = ListFolder(corpus / "hwp", ".hwp");
    paths.insert(paths.end(), hwp.begin(), hwp.end());
    std::vector<CSourceDocument> sources;
    for (const std::string& path : paths) {
        Result<CDocument> loaded = LoadDocumentFile(path);
        if (!loaded) {
            std::fprintf(stderr, "not opened: %s: %s\n", path.c_str(), loaded.GetError().message.c_str());
            continue;
        }
        CSourceDocument source{path, std::move(*loaded), 0};
        source.pages = source.document.GetPageCount();
        sources.push_back(std::move(source));
    }
    return sources;
}

std::string FileName(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

// An insertion that keeps the inserted sections drops an empty paragraph that it ends up in
// front of at the end of the document: the empty book's one paragraph, but also the empty
// last paragraph of the chapter before, and with it that chapter's last page when the
// paragraph stood on a page of its own, or the whole chapter (its section, page definition,
// headers and footers) when it was its only paragraph, as in a blank document. An empty
// paragraph of our own after such a chapter is what the insertion takes instead, so every
// chapter goes over whole.
void KeepLastParagraph(CDocument& book, int chapters)
{
    const CParagraph& last = book.GetParagraph(book.GetCaret().paragraph);
    if (chapters > 0 && last.cells.empty() && !last.tableCell)
        book.BreakParagraph();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: real_book_maker <corpus folder> <output.hwpx> [pages]\n");
        return 2;
    }
    const std::string output = argv[2];
    const int wanted = argc == 4 ? std::atoi(argv[3]) : 400;
    if (wanted < 1) {
        std::fprintf(stderr, "pages must be a positive number\n");
        return 2;
    }
    std::vector<CSourceDocument> sources = OpenCorpus(argv[1]);
    if (sources.empty()) {
        std::fprintf(stderr, "no document of %s opens\n", argv[1]);
        return 1;
    }

    CInsertOptions chapter;
    chapter.keepSection = true;
    chapter.keepCharShape = true;
    chapter.keepParaShape = true;
    CDocument book;
    int pages = 0;
    int chapters = 0;
    int mismatches = 0;
    for (int round = 1; pages < wanted; ++round) {
        for (const CSourceDocument& source : sources) {
            if (pages >= wanted)
                break;
            book.MoveDocEnd();
            KeepLastParagraph(book, chapters);
            Result<void> inserted = book.InsertDocument(source.document, chapter);
            if (!inserted) {
                std::fprintf(stderr, "inserting %s failed: %s\n", source.path.c_str(),
                             inserted.GetError().message.c_str());
                return 1;
            }
            const int before = pages;
            pages = book.GetPageCount();
            ++chapters;
            const int added = pages - before;
            const bool differs = added != source.pages;
            mismatches += differs ? 1 : 0;
            std::printf("chapter %d\tround %d\t%s\t%d pages alone\t%d added%s\n", chapters, round,
                        FileName(source.path).c_str(), source.pages, added, differs ? "\tDIFFERS" : "");
        }
    }

    Result<void> saved = SaveDocumentFile(book, output);
    if (!saved) {
        std::fprintf(stderr, "saving %s failed: %s\n", output.c_str(), saved.GetError().message.c_str());
        return 1;
    }
    Result<CDocument> reopened = LoadDocumentFile(output);
    if (!reopened) {
        std::fprintf(stderr, "reading %s back failed: %s\n", output.c_str(), reopened.GetError().message.c_str());
        return 1;
    }
    const int reread = reopened->GetPageCount();
    std::printf("%d chapters from %zu documents, %d pages; %d chapters added another page count than their own; "
                "saved as %s, read back: %d pages\n",
                chapters, sources.size(), pages, mismatches, output.c_str(), reread);
    return reread == pages ? 0 : 1;
}
