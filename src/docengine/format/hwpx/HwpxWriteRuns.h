#pragma once

// A paragraph's cells as the runs of an hp:p: one run per stretch of one char shape, text
// with its tabs and line breaks in hp:t, fields, bookmarks and page numbers as controls,
// pictures as hp:pic with their bytes collected for BinData/, equations as hp:equation with
// their script. Objects are set in the line like characters, as the model places them.

#include "docengine/DocumentModel.h"

#include <pugixml.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The pictures of a package, one binary item per distinct picture file.
class CHwpxBinaryItems {
public:
    struct CItem {
        std::string id;    // "image1"
        std::string entry; // "BinData/image1.png"
        std::string mediaType;
        std::shared_ptr<const std::vector<uint8_t>> bytes;
    };
    // The item id of the picture's file, added when first seen.
    const std::string& IdOf(const CPicture& picture);
    const std::vector<CItem>& Items() const { return m_items; }

private:
    std::vector<CItem> m_items;
    // Item index by file content (views into the items' own bytes), so that a book of
    // thousands of pictures finds each one's item without comparing it with all before it.
    std::unordered_map<std::string_view, size_t> m_byContent;
};

// The fields open in one story (the body of a section, one header or footer): a field's end
// names the id its begin took in the same story.
struct CHwpxStory {
    std::map<uint32_t, uint32_t> openFields; // model field id -> id its begin took
};

class CHwpxRunWriter {
public:
    CHwpxRunWriter(const CDocumentModel& model, CHwpxBinaryItems& binaryItems);

    // The run that later runs of the paragraph follow; `shape` is its char shape.
    static pugi::xml_node AppendRun(pugi::xml_node paragraph, uint16_t shape);
    // Appends the cells to the paragraph element as runs. Field begins take ids unique in the
    // package.
    void WriteCells(pugi::xml_node paragraph, const std::vector<CCell>& cells, CHwpxStory& story);

private:
    void WriteObject(pugi::xml_node run, const CCell& cell, CHwpxStory& story);
    void WritePicture(pugi::xml_node run, const CPicture& picture);
    void WriteEquation(pugi::xml_node run, const CEquation& equation);

    const CDocumentModel& m_model;
    CHwpxBinaryItems& m_binaryItems;
    uint32_t m_nextFieldId = 1;
    uint32_t m_nextObjectId = 1;
};
