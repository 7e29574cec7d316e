#pragma once

// A document's laid-out pages as text, for comparing two layouts of the same document.

#include "docengine/Document.h"

#include <string>
#include <vector>

// Everything the pages show and the control reports, one line each: where every line of
// every paragraph went, each page's section start, areas, header and footer texts and drawn
// lines, where a click at the top of each page lands and the caret status at every
// paragraph's start.
std::vector<std::string> DescribeLayout(CDocument& document);
