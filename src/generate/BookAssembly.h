#pragma once

// The whole book: at the end of a run the chapters stored in this run are joined in the view
// control in the order they were stored, the answer chapter (the answer sheets of every exam
// section) is appended, the contents chapter's "chapter_list" field gets one line per exam or
// test section and one for the answer chapter with the page each starts on, and the book is
// saved as "{book code}.hwp" in the book folder and packed. When the packed book was there
// at start-up, it is opened instead and nothing is rebuilt.

#include "generate/BuildContext.h"

#include <cstdint>

// WM_ASSEMBLE_BOOK; progressFlag 1 counts one step per chapter and answer sheet. Returns 0.
int32_t AssembleBook(CBuildContext& context, int32_t progressFlag);

// The page count of the contents chapter once its lines are written (0 without a contents
// chapter). The unpacked contents document stays in the book folder for the assembly.
int32_t MeasureContentsPages(CBuildContext& context);

// Builds the answer chapter unless its packed file exists, appends it to the view control's
// document and adds its contents line; `contentsPages` is MeasureContentsPages' result.
void AppendAnswerChapter(CBuildContext& context, int32_t progressFlag, int32_t contentsPages);

// One contents line: the text, a tab, the page and "p".
std::string MakeContentsLine(const std::string& text, int32_t page);
