#pragma once

// The part of our own in a written package, "Kestrin/runningTexts.xml": the text that a
// header or footer field shows on one page of its section, and each such field's own
// content. The word processor has no place for text per page (the section parts show it
// with header and footer controls placed where the text changes); other readers pass over
// this part, ours reads it to get the model back as it was. Areas are named by their
// section and their order in it, fields by their order in the area, pages from the
// section's first page.

#include "docengine/DocumentModel.h"
#include "docengine/format/hwpx/HwpxSection.h"
#include "docengine/format/hwpx/HwpxWriteRuns.h"
#include "platform/Result.h"

#include <cstdint>
#include <span>
#include <vector>

inline constexpr char kHwpxRunningTextsEntry[] = "Kestrin/runningTexts.xml";

// The part for the model, or nothing when no header or footer has a field.
std::vector<uint8_t> WriteHwpxRunningTexts(const CDocumentModel& model, CHwpxRunWriter& runs);

// Gives the areas of the model that the sections filled their fields' own content and the
// model its page texts, from the part.
Result<void> ReadHwpxRunningTexts(std::span<const uint8_t> bytes, CHwpxReadContext& context);
