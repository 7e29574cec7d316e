#pragma once

// The answer sheets: every exam section gets an answer chapter of its own that repeats, for
// each item, its number, its QR code, its lecture number, its answer and, when the item has
// one, its explanation, on the answer page template that the book's answer chapter record
// names. At the end of a run the answer chapters are registered under one "정답" entry.

#include "book/Json.h"
#include "generate/SectionContext.h"

#include <cstdint>
#include <string>

// The answer chapter record: remembers its file name and fetches the answer page template.
// Returns 1.
int32_t DeclareAnswerChapter(CSectionContext& context, const JsonObject& answerChapterRecord);

// Builds the answer sheet of the section being built from its exam job list and stores it
// as "{sectionFileName}_answer". A failed archive download is shown and makes no sheet.
void BuildSectionAnswerSheet(CSectionContext& context, const std::string& label, const std::string& sectionFileName);

// The tight line spacing of the answer sheet's paragraphs.
void SetAnswerLineSpacing(CHwpctrl& control);

// Appends the answer block document of one item at the end of the work control's document:
// the block with an explanation area filled, or the one without.
void InsertAnswerLine(CSectionContext& context, int32_t itemPosition, bool hasExplanation);

// Appends the answer block of one item and fills its areas.
void FillAnswerBlock(CSectionContext& context, const CExamFileDownInfo& job, int32_t itemPosition);

// Adds the "정답" entry and under it one entry per answer sheet of the run; nothing when the
// book has no exam section. Returns 1.
int32_t RegisterAnswerChapter(CSectionContext& context);
