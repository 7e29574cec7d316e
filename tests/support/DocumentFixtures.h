#pragma once

// Small documents made with the engine and saved as files, for the control and the
// editing primitives to open and insert.

#include "docengine/Document.h"

#include <string>
#include <vector>

// Saves the document; fails the calling test when it cannot.
void SaveFixture(CDocument& document, const std::string& path);
inline void SaveFixture(CDocument&& document, const std::string& path)
{
    SaveFixture(document, path);
}

// An item frame: "<EXAM_NO_AREA>. <EXAM_AREA>" then a paragraph with "<HIDDEN_AREA>".
CDocument MakeItemFrame();
// Plain text ("\r\n" starts paragraphs).
CDocument MakeTextDocument(std::string_view text);
// A section with a header that holds the field "section_name", and `paragraphs` paragraphs
// of body text (enough of them overflow into several pages).
CDocument MakeHeaderDocument(int paragraphs);
// One page of two columns.
CDocument MakeTwoColumnDocument();
// A 4 x 3 PNG picture.
std::string MakePngBytes();
// Hidden areas "HIDDEN_AREA{{n}}" with these numbers and texts, in order.
CDocument MakeHiddenAreaDocument(const std::vector<std::pair<int, std::string>>& areas);
