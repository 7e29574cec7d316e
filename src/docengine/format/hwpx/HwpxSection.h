#pragma once

// A section part (Contents/sectionN.xml) into the model: its page definition and columns
// become a model section, its paragraphs body paragraphs, its headers and footers page
// areas, its equations equation objects. Objects the model cannot hold keep their text as
// body paragraphs in reading order (text boxes, notes), and their kind is noted as skipped.

#include "docengine/DocumentModel.h"
#include "docengine/format/hwpx/HwpxHeader.h"
#include "docengine/format/hwpx/HwpxPackage.h"
#include "docengine/format/hwpx/HwpxSkipped.h"
#include "platform/Result.h"

#include <pugixml.hpp>

#include <cstdint>
#include <map>
#include <span>
#include <string>

// What every section of one document shares while it is read.
struct CHwpxReadContext {
    const CHwpxPackage& package;
    const CHwpxHeader& header;
    std::map<uint32_t, uint16_t> charShapeIndex; // header char shape id -> model table index
    CDocumentModel& model;
    HwpxSkippedKinds& skipped;
};

// Appends the section to the model; `part` names it in errors.
Result<void> ReadHwpxSection(std::span<const uint8_t> bytes, const std::string& part, CHwpxReadContext& context);
// The same for a section part parsed already.
Result<void> ReadHwpxSection(const pugi::xml_document& document, const std::string& part, CHwpxReadContext& context);
