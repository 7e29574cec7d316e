#pragma once

// What a section draws on each of its pages besides the content: the page border with its
// fill, and the divider lines between columns.

#include "docengine/DocumentModel.h"
#include "docengine/PageFrame.h"

// Adds the section's page border, fill and column divider lines to the frame of one of its
// pages. The divider lines go down from the body's top to `contentBottom`, where the
// page's lowest column ends.
void AddPageDecoration(const CSection& section, double contentBottom, CPageFrame& frame);
