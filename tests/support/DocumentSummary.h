#pragma once

// What a reader of a document sees of it, to tell whether saving and loading kept it: the
// pages, the text, the fields and bookmarks by name, and the text of every page's headers
// and footers as that page shows them.

#include "docengine/Document.h"

#include <ostream>
#include <string>
#include <vector>

struct CDocumentSummary {
    int pageCount = 0;
    std::string text;
    std::vector<std::string> fields;
    std::vector<std::string> bookmarks;
    std::vector<std::string> runningTexts; // one per page: its headers' and footers' text

    bool operator==(const CDocumentSummary&) const = default;
};

CDocumentSummary SummarizeDocument(CDocument& document);
std::ostream& operator<<(std::ostream& out, const CDocumentSummary& summary);
