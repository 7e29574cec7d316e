#pragma once

// Reads an HWPX document (the word processor's ZIP package of XML parts) into the model.
// A damaged, foreign or absurd package fails with a result that names the part and the
// place; it never crashes. What the model cannot hold yet is listed by kind in `skipped`.

#include "docengine/DocumentModel.h"
#include "docengine/format/hwpx/HwpxSkipped.h"
#include "platform/Result.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct CHwpxDocument {
    CDocumentModel model;
    // One line per kind of content that was not shown as the word processor shows it.
    std::vector<std::string> skipped;
};

Result<CHwpxDocument> ReadHwpxDocument(std::span<const uint8_t> bytes);
