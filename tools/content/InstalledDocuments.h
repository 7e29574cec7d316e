#pragma once

// The documents installed with the program under "drennick/sorvane/velmora/hwp_file": the
// item frames (one per item type) and the pieces of the answer sheets. The builders fill
// their named areas; the text around each area is shaped so that what a builder types or
// inserts there takes the look the area needs (typed text takes the shape of the text
// just before it, or just after it at a paragraph's start).

#include "DocBuilder.h"

#include <string>

// "obj" or "sub": the frame "TYPE_format.hwp".
Result<CDocBuilder> BuildItemFrame(const std::string& type);
// "section_name_format.hwp": the heading of an answer sheet.
Result<CDocBuilder> BuildAnswerHeading();
// "all_answer_line.hwp" (with the explanation area) or "all_answer_line1.hwp" (without).
enum class AnswerBlockKind { WithExplanation, AnswerOnly };
Result<CDocBuilder> BuildAnswerBlock(AnswerBlockKind kind);

// Writes all of them into the folder (made when missing).
Result<void> WriteInstalledDocuments(const std::string& hwpFileFolder);
