#pragma once

// Writing a document from the start to its end, paragraph by paragraph: the generator's
// way of authoring templates, item frames and item documents with the document engine.

#include "docengine/Document.h"
#include "platform/Result.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using CPictureBytes = std::shared_ptr<const std::vector<uint8_t>>;

class CDocBuilder {
public:
    CDocBuilder() = default;

    CDocument& Document() { return m_document; }

    void SetPage(const CPageGeometry& geometry) { m_document.SetPageGeometry(geometry); }
    // A header or footer for the document's section, written by its own builder.
    void AddArea(AreaKind kind, AreaPages pages, CDocBuilder& content);

    // Starts a paragraph in the shape; the first call shapes the document's first one.
    void Paragraph(const CParaShape& shape);
    void Text(std::string_view text, const CCharShape& shape);
    // Text with **bold** spans, which take the bold shape.
    void MarkedText(std::string_view text, const CCharShape& shape, const CCharShape& bold);
    void Tab(const CCharShape& shape);
    void LineBreak(const CCharShape& shape);
    // The next paragraph starts a new page.
    void PageBreak();
    void PageNumber(const CCharShape& shape);
    // A named field; the placeholder stays until a builder selects the field and types.
    void Field(std::string_view name, const CCharShape& shape, std::string_view placeholder = {});
    void Picture(const CPictureBytes& png, double width, double height);

    Result<void> Save(const std::string& path);

private:
    CDocument m_document;
    bool m_started = false;
    bool m_pageBreakNext = false;
};
