#pragma once

// Printing a document. With a display, the GTK print dialog is shown and the pages are
// drawn with the same frames as every other output. Without one (no DISPLAY, or
// KESTRIN_HEADLESS=1), printing writes a PDF of the document into the folder named by the
// setting `print_folder`, under a new name each time, so that printing can be checked.

#include "platform/Result.h"

#include <string>

class CDocument;

struct CPrintRequest {
    std::string jobName = "document"; // shown in the print queue; names the headless PDF
    void* parentWindow = nullptr;     // GtkWindow* that the dialog is modal to, may be null
};

// The path of the PDF written when printing headless; empty with a printer.
struct CPrintOutcome {
    std::string writtenPath;
};

// Fails with ErrorKind::Cancelled when the user cancels the dialog, NotFound when printing
// headless without `print_folder`.
Result<CPrintOutcome> PrintDocument(CDocument& document, const CPrintRequest& request);

