#pragma once

// GtkPrintOperation over the document's page frames. Private to the print layer; the
// export target lets the GTK drawing path be checked without a person at the dialog.

#include "platform/print/Print.h"

enum class GtkPrintTarget { Dialog, ExportPdf };

// Opens the display on first use; false when none can be opened.
bool IsGtkPrintAvailable();

Result<void> RunGtkPrint(CDocument& document, const CPrintRequest& request, GtkPrintTarget target,
                         const std::string& exportPath);
