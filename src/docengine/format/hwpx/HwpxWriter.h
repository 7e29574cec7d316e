#pragma once

// Writes a model as an HWPX package that the word processor opens: "mimetype" first and
// stored, version.xml, the container and manifest, header.xml, one section part per model
// section, the pictures under BinData/, settings.xml and the first page's preview (text and
// picture). The running texts of headers and footers (the text a field shows on one page)
// are written the word processor's way, as a new header or footer control in the first
// paragraph of a page where the text changes, and exactly, for our reader, in a part of our
// own that other readers pass over (HwpxRunningTexts.h).

#include "docengine/DocumentModel.h"
#include "platform/Result.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What one laid-out page shows in its headers and footers.
struct CHwpxShownPage {
    size_t section = 0;     // ordinal of the page's section, from 0
    int pageInSection = 0;  // from 0 at the section's first page
    // The first body paragraph that begins on the page, if one does.
    std::optional<size_t> startingParagraph;
    // For each header and footer the page shows (by area id), the content each of its fields
    // shows there (by field id).
    std::map<uint32_t, std::map<uint32_t, std::vector<CCell>>> areaFields;
};

struct CHwpxWriteOptions {
    // Gives the first page as a PNG picture, asked for when the writer comes to it, so that
    // the picture may be made while the parts before it are written; none is written when
    // it is empty or there is no function.
    std::function<std::vector<uint8_t>()> previewPng;
    // Every page, in order, as laid out; without them every header and footer shows its own
    // content on every page.
    std::vector<CHwpxShownPage> pages;
};

// The package is put in place under `path` only when complete.
Result<void> WriteHwpxFile(const CDocumentModel& model, const CHwpxWriteOptions& options, const std::string& path);
