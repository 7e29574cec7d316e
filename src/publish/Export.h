#pragma once

// The book's exports from the view control: one PDF file, or one picture per page. Both
// ask for the file with the save dialog, proposing the book title, and tell the author of
// a failure in a message box.

#include <string>

class CHwpctrl;

// True when the PDF was written. A chosen name without ".pdf" (exact case) gets it added;
// an existing file is replaced.
bool ExportPdf(CHwpctrl& view, const std::string& bookTitle);

// Pictures "{folder}/{book title}/{name}_{n}.jpg" (PNG data, pages from 1, 180 dots per
// inch) for a chosen "{folder}/{name}.jpg". True unless the author cancelled or the view
// had no pages.
bool ExportPageImages(CHwpctrl& view, const std::string& bookTitle);

// Renders every page of the view into "{folder}/{base}_{n}.bmp", stores it as PNG data in
// "{folder}/{base}_{n}.jpg" and removes the BMP. Stops at the first page that fails, with
// a message box; returns the view's page count either way.
int RenderPagesToImages(CHwpctrl& view, const std::string& folder, const std::string& baseName);
