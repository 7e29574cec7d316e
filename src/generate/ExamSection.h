#pragma once

// The exam section ("s-exam") and test section ("s-test", "unit-test") builders. Both load
// the section's items into download jobs, register the section in the chapter tree under
// its small unit, and then reopen its packed chapter or build it: fetch the section template
// and the item archives, lay the items out, write the running page headers and store the
// section. Exam sections also get an answer entry and, unless it exists, an answer sheet.

#include "book/Json.h"
#include "generate/SectionContext.h"

#include <cstdint>

class CTreeItem;

// What a section builder answers: the section was handled, or a download failed and the
// section was abandoned.
inline constexpr int32_t kSectionHandled = 1;
inline constexpr int32_t kSectionAbandoned = 0;

int32_t BuildExamSection(CSectionContext& context, const JsonObject& sectionRecord, CTreeItem* smallUnitEntry);
int32_t BuildTestSection(CSectionContext& context, const JsonObject& sectionRecord, CTreeItem* smallUnitEntry);
