#pragma once

// What a section says about its pages: the page definition (paper size, orientation,
// margins, header and footer offsets), the columns, and the page number controls, which
// become a line of their own in the header or footer.

#include "docengine/DocumentModel.h"
#include "docengine/format/hwpx/HwpxHeader.h"
#include "docengine/format/hwpx/HwpxSkipped.h"
#include "platform/Result.h"

#include <pugixml.hpp>

#include <cstdint>

// secPr into the geometry's page size and margins.
Result<void> ReadPageDefinition(pugi::xml_node secPr, CPageGeometry& geometry);

// secPr's page border that applies to every page (type BOTH), its first page number
// (startNum page, 0 to go on counting) and what its first page hides (visibility), after the
// page definition.
Result<void> ReadPageBorderAndNumber(pugi::xml_node secPr, const CHwpxHeader& header, CSection& section,
                                     HwpxSkippedKinds& skipped);

// colPr into the geometry's column count and gap, after the page definition.
Result<void> ReadColumnDefinition(pugi::xml_node colPr, CPageGeometry& geometry, HwpxSkippedKinds& skipped);
// The column count that colPr names.
Result<int> ReadColumnCount(pugi::xml_node colPr);

// A pageNum control as a header or footer line of the section: joined to the area of its
// kind for all pages, or in a new area whose id is taken from the model.
void PlacePageNumber(pugi::xml_node pageNum, uint16_t charShape, CSection& section, CDocumentModel& model,
                     HwpxSkippedKinds& skipped);
