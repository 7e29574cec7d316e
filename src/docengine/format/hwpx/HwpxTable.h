#pragma once

// A table element (hp:tbl) as the model's table: its grid, the cells with their addresses,
// spans, sizes, margins, vertical alignment and the borders and fills their border fill ids
// name in the header, its outer margins, header rows and horizontal placement. The cells'
// paragraphs are read by the section reader, from the subList of each cell.

#include "docengine/DocumentModel.h"
#include "docengine/format/hwpx/HwpxHeader.h"
#include "platform/Result.h"

#include <pugixml.hpp>

#include <vector>

struct CHwpxTable {
    CTable table;
    std::vector<pugi::xml_node> cellLists; // each cell's subList, in the table's cell order
};

// `hostAlignment` is the alignment of the paragraph that holds the table, which places a
// table that stands in the text like a character.
Result<CHwpxTable> ReadHwpxTable(pugi::xml_node tbl, const CHwpxHeader& header, Alignment hostAlignment);
