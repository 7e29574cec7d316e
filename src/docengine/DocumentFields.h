#pragma once

// Field addressing over a document's body: which field "NAME{{n}}" names, the text span a
// field holds, every field name in document order, and the objects placed in the body.
// The index is rebuilt lazily: entries before the first paragraph whose structure changed
// stay valid, the rest is scanned again on the next lookup, so edits at the end of a long
// document cost only the end. Fields of headers and footers have one instance per page;
// those need the layout and are resolved by the document.

#include "docengine/DocumentModel.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// Splits "NAME{{n}}" into NAME and n; a name without the suffix is instance 0.
std::pair<std::string, size_t> SplitFieldName(std::string_view name);

enum class ControlKind : uint8_t { Bookmark, Picture, Field };

struct CControlInfo {
    uint32_t id = 0;
    ControlKind kind = ControlKind::Bookmark;
    std::string name; // bookmark or field name; empty for pictures
    CPosition position;
};

class CFieldIndex {
public:
    struct Entry {
        size_t paragraph;
        uint32_t fieldId;
        std::string name;
    };
    // The cells of body paragraphs from `paragraph` on gained, lost or moved objects.
    void Invalidate(size_t paragraph) { m_validBefore = std::min(m_validBefore, paragraph); }
    void Clear();

    // The body field that `name` addresses: a field whose own name is `name` first, else
    // instance n of the fields called NAME. None when the body has too few: then `base` is
    // NAME and `areaInstance` counts on into the header and footer fields.
    const Entry* FindBodyField(const CDocumentModel& model, std::string_view name, std::string& base,
                               size_t& areaInstance);
    // From after the field's begin to its end, searched from its begin's paragraph on.
    std::optional<std::pair<CPosition, CPosition>> FindFieldContent(const CDocumentModel& model, size_t paragraph,
                                                                     uint32_t fieldId);
    // Every field name of the body in document order (one entry per instance).
    std::vector<std::string> ListFieldNames(const CDocumentModel& model);
    // Bookmarks, pictures and fields (at their begin) in document order.
    std::vector<CControlInfo> ListControls(const CDocumentModel& model);
    std::optional<CPosition> GetControlPosition(const CDocumentModel& model, uint32_t id);
    // The offsets of a body paragraph's cells that hold objects.
    const std::vector<uint32_t>& ObjectCellsOf(const CDocumentModel& model, size_t paragraph);

private:
    void Update(const CDocumentModel& model);

    std::unordered_map<std::string, std::vector<Entry>> m_byName;
    std::vector<Entry> m_inOrder;
    size_t m_validBefore = 0;
    // Object cells by the paragraph's change stamp.
    std::unordered_map<uint64_t, std::vector<uint32_t>> m_objectCells;
    std::vector<uint32_t> m_unstampedCells;
};
