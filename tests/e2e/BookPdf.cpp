// book-pdf DOCUMENT PDF: opens a document in the editing control, as the view control holds
// the book, and writes every page to a PDF through the control's own export. The demo uses
// it for the generated book.

#include "hwp/HwpPrimitives.h"
#include "platform/hwpctrl/Hwpctrl.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: book-pdf DOCUMENT PDF\n");
        return 2;
    }
    CHwpctrl control;
    if (!control.OpenDocument(argv[1], "", kDocumentOptions)) {
        std::fprintf(stderr, "book-pdf: cannot open %s\n", argv[1]);
        return 1;
    }
    if (!control.SaveDocumentAs(argv[2], "PDF", "")) {
        std::fprintf(stderr, "book-pdf: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("book-pdf: %d pages\n", control.DocumentPageCount());
    return 0;
}
