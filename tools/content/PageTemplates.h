#pragma once

// The page templates ("format documents") that the content server hands out by chapter
// kind and number: every chapter and section of a book starts as one of these.

#include "ContentSources.h"
#include "DocBuilder.h"

#include <functional>
#include <string>
#include <vector>

struct CFormatTemplate {
    int key = 0;
    std::string kind; // "cover", "inside", "index", "memo", "unit", "s-concept", "s-exam", ...
    std::string title; // what it is, for the content guide
    std::function<Result<CDocBuilder>()> build;
};

// Every template of the sample content; concept pages come from the sources.
std::vector<CFormatTemplate> ListFormatTemplates(const CContentSources& sources);
