#pragma once

// The conversion itself: the first page of the document open in the control becomes a PNG
// picture, by way of a bitmap that the control renders and the imaging layer re-encodes.

#include <cstdint>
#include <string>

class CHwpctrl;

// Renders page 0 at 96 dots per inch into "<folder>/<name>.bmp", draws it onto a fresh
// 32-bit picture, saves that as "<folder>/<name>.png" and deletes the bitmap; `name` is the
// document name with every ".hwp" removed, and an empty folder is the current one. Returns
// 1 when the picture was written. Every failure shows its message box and returns 0, the
// bitmap deleted; so does a control that holds no opened document (none was given, or the
// last one could not be opened). An opened document without content gives a blank page.
enum class DocumentInControl : uint8_t { None, Opened };
int ConvertFirstPage(CHwpctrl& control, DocumentInControl document, const std::string& imageFolder,
                     const std::string& documentName);
