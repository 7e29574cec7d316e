#pragma once

// The single-template chapters at the front of a book: the cover ("cover"), the divider
// ("inside"), the contents ("index") and the memo page ("memo"). Each registers its chapter
// in the tree, reopens the chapter's packed file when an earlier run left one, or else opens
// the page template with a bookmark at its start (the cover also fills its fields and places
// the QR code of a four-byte book code), stores the chapter and counts one progress step.

#include "book/Json.h"
#include "generate/BuildContext.h"

#include <cstdint>
#include <string>

int32_t BuildCoverChapter(CBuildContext& context, const JsonObject& record);
int32_t BuildDividerChapter(CBuildContext& context, const JsonObject& record);
int32_t BuildContentsChapter(CBuildContext& context, const JsonObject& record);
int32_t BuildMemoChapter(CBuildContext& context, const JsonObject& record);

// True when the book code is four bytes long in CP949, the codes that get a QR code on the
// cover (two Korean characters are four bytes).
bool HasCoverQrCode(const std::string& bookCode);

// Moves to the field and writes the text into it; a template without the field is skipped.
void FillField(CHwpctrl& control, const char* field, const std::string& text);

// Opens a chapter's page template in the control with the caret at its start. A template
// that cannot be opened (none was fetched, or the file is damaged) leaves the control empty,
// so that the chapter is built on an empty document and never on the one the control held
// before; the action log says so.
void OpenChapterTemplate(CHwpctrl& control, const std::string& templatePath);
