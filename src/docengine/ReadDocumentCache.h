#pragma once

// Documents read lately, kept by path with the bytes they were read from. A book puts the
// same frame documents (an item's frame, its answer lines) into a section for every item:
// each is parsed once, and a file whose bytes are not those read before is parsed again. A
// document read ahead on another thread waits here for the read that wants it.

#include "docengine/DocumentModel.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The model read before from `bytes` at `path`; a copy of its own, sections included, ready
// to become a document.
std::optional<CDocumentModel> FindReadDocument(const std::string& path, std::span<const uint8_t> bytes);
// Keeps the model read from `bytes` at `path` for the next read of the same bytes there.
void KeepReadDocument(const std::string& path, std::span<const uint8_t> bytes, const CDocumentModel& model);
// Gives the model read ahead from `bytes` at `path` (on any thread) to the next read of the
// same bytes there, which takes it as it is; it is not kept after that read.
void HandOverReadDocument(const std::string& path, std::vector<uint8_t> bytes, CDocumentModel model);
