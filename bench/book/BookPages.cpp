// Prints the page count of a document file as the document engine lays it out: the whole
// book benchmark reads the size of the books it made with it.
//   book_pages DOCUMENT.hwp

#include "docengine/Document.h"
#include "docengine/DocumentFile.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: book_pages DOCUMENT.hwp\n", stderr);
        return 2;
    }
    auto document = LoadDocumentFile(argv[1]);
    if (!document) {
        std::fprintf(stderr, "book_pages: %s\n", document.GetError().message.c_str());
        return 1;
    }
    std::printf("%d\n", document->GetPageCount());
    return 0;
}
