/*
 * Reduces a document to what a reader sees: page count, plain text, field and bookmark names, and
 * for each page the text of its headers and footers. Two summaries then compare with == after a
 * save and reload. The per-page text comes from the layout, which AreaText asks what each field
 * shows on a given page.
 */
#include "DocumentSummary.h"

#include "docengine/Utf8.h"

namespace {

// The page's text of one header or footer: its own text, with each field showing what the
// page shows in it.
std::string AreaText(CDocumentLayout& layout, int page, const CPageArea& area)
{
    std::string text;
    for (const CParagraph& paragraph : area.paragraphs) {
        // While `replaced` is set, the field's own text cells are skipped and the page's text for
        // that field stands in their place. When the layout has no text for the field, the field's
        // own text is kept.
        const std::vector<CCell>* replaced = nullptr;
        for (const CCell& cell : paragraph.cells) {
            if (cell.kind == InlineKind::FieldBegin) {
                replaced = layout.FindAreaPageText(page, area, cell.value);
                if (replaced) {
                    for (const CCell& shown : *replaced) {
                        if (shown.kind == InlineKind::Text)
                            AppendUtf8(text, shown.value);
                    }
                }
            } else if (cell.kind == InlineKind::FieldEnd) {
                replaced = nullptr;
            } else if (cell.kind == InlineKind::Text && !replaced) {
                AppendUtf8(text, cell.value);
            } else if (cell.kind == InlineKind::PageNumber) {
                // A page number always shows as "#", whatever its value.
                text += "#";
            }
        }
        // Every paragraph adds a newline, including the last one.
        text += "\n";
    }
    return text;
}

} // namespace

CDocumentSummary SummarizeDocument(CDocument& document)
{
    CDocumentSummary summary;
    summary.pageCount = document.GetPageCount();
    summary.text = document.GetModel().GetPlainText();
    summary.fields = document.ListFieldNames();
    // Bookmarks are looked for only in the top-level body paragraphs. A bookmark cell whose object
    // is missing or of another kind is skipped.
    for (const CParagraph& paragraph : document.GetModel().paragraphs) {
        for (const CCell& cell : paragraph.cells) {
            if (cell.kind != InlineKind::Bookmark)
                continue;
            if (const auto* bookmark = std::get_if<CBookmark>(document.GetModel().FindObject(cell.value)))
                summary.bookmarks.push_back(bookmark->name);
        }
    }
    CDocumentLayout& layout = document.Layout();
    for (int page = 0; page < summary.pageCount; ++page) {
        std::string shown;
        // Each page's areas are concatenated in the order the layout returns them.
        for (const CPageArea* area : layout.GetAreasOfPage(page))
            shown += AreaText(layout, page, *area);
        summary.runningTexts.push_back(std::move(shown));
    }
    return summary;
}

std::ostream& operator<<(std::ostream& out, const CDocumentSummary& summary)
{
    out << summary.pageCount << " pages, " << summary.fields.size() << " fields, " << summary.bookmarks.size()
        << " bookmarks, text of " << summary.text.size() << " bytes; running texts:";
    // Prints the running texts of at most the first 12 pages, numbered from 1.
    for (size_t page = 0; page < summary.runningTexts.size() && page < 12; ++page)
        out << " [" << page + 1 << "] " << summary.runningTexts[page];
    return out;
}
