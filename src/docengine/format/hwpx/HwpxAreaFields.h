#pragma once

// The fields of a header or footer by their order in it. A written package names them so,
// since object ids are not kept in the file, and the running texts that the pages show in
// them are put into copies of the area.

#include "docengine/DocumentModel.h"

#include <cstdint>
#include <map>
#include <vector>

// The ids of the fields that begin in the area, in reading order.
std::vector<uint32_t> FieldIdsOfArea(const CPageArea& area);

// Puts `texts` (by field id) as the content of those fields of the area whose beginning and
// end lie in one paragraph; other fields keep theirs.
void ReplaceAreaFieldTexts(CPageArea& area, const std::map<uint32_t, std::vector<CCell>>& texts);

// The content of each field of the area that begins and ends in one paragraph, by field id.
std::map<uint32_t, std::vector<CCell>> AreaFieldTexts(const CPageArea& area);
