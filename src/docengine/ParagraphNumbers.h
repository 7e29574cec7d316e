#pragma once

// Paragraph numbers counted through the body: each numbering keeps a count per level; a
// paragraph at a level counts one on (starting at the level's start), and the deeper levels
// start again after it.

#include "docengine/DocumentModel.h"

#include <string>
#include <vector>

// The text each body paragraph's heading puts before it ("1.", "가)", a bullet), in body
// order, empty for a paragraph without one; an empty list when the document has no
// numbering or bullet.
std::vector<std::u32string> ResolveParagraphNumbers(const CDocumentModel& model);

// `number` written in the style; a number the style has no sign for is written in digits.
std::u32string FormatNumber(int number, NumberStyle style);

// The text of level `level` of the numbering, with counts[k] as the number of level k.
std::u32string ApplyNumberPattern(const CNumbering& numbering, size_t level, const std::vector<int>& counts);
