#pragma once

// The unit chapters: a unit's own page from its template (its name and the list of its big
// units), then its small units in order, each with its sections: concept and memo sections
// are their templates with a bookmark, exam and test sections go to their builders.

#include "book/Json.h"
#include "generate/BuildContext.h"

#include <cstdint>
#include <string>

class CTreeItem;

int32_t BuildUnitChapter(CBuildContext& context, const JsonObject& record);

// Registers the small unit under the unit's entry and builds its sections in order; a
// section of an unknown kind is skipped.
void BuildUnitSections(CBuildContext& context, const JsonObject& smallUnitRecord, CTreeItem* unitEntry);

int32_t BuildConceptSection(CBuildContext& context, const JsonObject& sectionRecord, CTreeItem* smallUnitEntry);
int32_t BuildMemoSection(CBuildContext& context, const JsonObject& sectionRecord, CTreeItem* smallUnitEntry);

// The text of the "bunit_list" field: every name followed by a line break.
std::string MakeBigUnitText(const std::vector<std::string>& bigUnitNames);

// The tree labels of a unit and of a small unit (empty when the name is empty).
std::string MakeUnitLabel(const std::string& formatFileName, const std::string& chapterName);
std::string MakeSmallUnitLabel(const std::string& chapterTypeId, const std::string& chapterName);
