#pragma once

// Where a table's cells went on the pages: the boxes of the cells (for their fills and
// borders) and the lines of the header rows that are drawn again at the top of every later
// page the table goes on to. The layout keeps it with the placement of the table's first
// paragraph; the cells' own lines are placed as every paragraph's are, in line slots.

#include "docengine/DocumentModel.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct CTableCellBox {
    int page = 0;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    uint32_t cell = 0; // index into the table's cells
};

// A line of a header-row paragraph drawn once more on a later page.
struct CRepeatedLine {
    int page = 0;
    size_t paragraph = 0;
    size_t line = 0;
    double left = 0;
    double top = 0;
};

struct CTablePlacement {
    uint32_t table = 0; // the table's object id
    std::vector<CTableCellBox> boxes;
    std::vector<CRepeatedLine> repeatedLines;
};

// The x of every column edge of the table's grid from its left edge (columnCount + 1
// values, rising), worked out from the cells' widths; columns that no cell's width decides
// share what is left evenly.
std::vector<double> TableColumnEdges(const CTable& table);

struct CPageFrame;

// Adds the fills and borders of the table's cells that stand on page `page` to the frame.
void AddTableFrame(const CTable& table, const CTablePlacement& placement, int page, CPageFrame& frame);
