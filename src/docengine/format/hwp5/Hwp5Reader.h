#pragma once

// Reading a document of the word processor's binary format (HWP 5: a compound file with
// FileHeader, DocInfo, BodyText/Section0… and BinData streams) into the document model.
// Documents protected by a password and distribution documents are refused with a message
// that says so. What the model cannot hold yet is named in `skipped`, one entry per kind
// (notes, drawing objects, an outline or shadow of characters…); the text of such content is
// kept where it has any.

#include "docengine/DocumentModel.h"
#include "platform/Result.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct CHwp5Document {
    CDocumentModel model; // checked as a whole
    std::vector<std::string> skipped;
};

Result<CHwp5Document> ReadHwp5Document(std::span<const uint8_t> bytes);
