// Where the layout's new lines come from. The lines kept from earlier runs (ShapedLineStore.h)
// come first; then the preshaper (ParagraphPreshaper.h): when a pass over the whole body
// meets the first paragraph whose lines it must shape, it looks ahead for the run of such
// paragraphs, takes the ones the store has, and, when the rest is long enough to pay for a
// second thread, has the worker shape it from the other end. Lines shaped here or by the
// worker go into the store.

#include "docengine/DocumentLayout.h"
#include "docengine/ShapedLineStore.h"

#include <algorithm>

namespace {

// Fewer paragraphs to shape than this are shaped faster than the worker starts on them.
constexpr size_t kMinimumPreshapeJobs = 8;
// The look-ahead ends after this many paragraphs in a row whose lines are already known:
// an edit in a long document does not pay for a walk to its end.
constexpr size_t kKnownRunThatEndsTheLookAhead = 256;

bool HasEquation(const std::vector<CCell>& cells)
{
    return std::any_of(cells.begin(), cells.end(), [](const CCell& cell) { return cell.kind == InlineKind::Equation; });
}

} // namespace

void CDocumentLayout::StartPreshaping(size_t first, double width)
{
    const auto& paragraphs = m_model->paragraphs;
    std::vector<CPreshapeJob> jobs;
    size_t knownRun = 0;
    for (size_t p = first; p < paragraphs.size() && knownRun < kKnownRunThatEndsTheLookAhead; ++p) {
        const CParagraph& paragraph = paragraphs[p];
        // A new section sets its lines at its own column width (the first column's: where
        // columns differ, the layout shapes a paragraph that starts in another one itself).
        if (p > first && paragraph.sectionStart)
            width = ColumnWidth(paragraph.sectionStart->geometry, 0);
        const std::u32string& number = NumberOf(p);
        auto& known = m_placements[p].lines;
        if (known && known->version == paragraph.version && known->width == width && known->number == number) {
            ++knownRun;
            continue;
        }
        knownRun = 0;
        // Table cells are set at their cells' widths, page numbers at their page, and
        // equations keep shaped pieces for drawing: those are left to the layout.
        if (paragraph.tableCell || HasPageNumber(paragraph.cells) || HasEquation(paragraph.cells))
            continue;
        if (auto stored = StoredLines(*m_model, paragraph, width, number)) {
            if (known && known->version != paragraph.version)
                KeepSpareLines(std::move(known));
            known = std::move(stored);
            continue;
        }
        jobs.push_back({p, width, number});
    }
    if (jobs.size() >= kMinimumPreshapeJobs)
        m_preshaper.Start(*m_model, std::move(jobs));
}

std::shared_ptr<const CParagraphLines> CDocumentLayout::ShapeLinesFor(size_t paragraph, double width, int pageNumber)
{
    const std::u32string& number = NumberOf(paragraph);
    if (m_wholeBodyPass && !m_preshapeLookedAhead) {
        m_preshapeLookedAhead = true;
        StartPreshaping(paragraph, width);
    }
    const CParagraph& source = m_model->paragraphs[paragraph];
    if (pageNumber == 0) {
        if (auto stored = StoredLines(*m_model, source, width, number))
            return stored;
        if (auto ahead = m_preshaper.Take(paragraph, width, number); ahead && ahead->version == source.version)
            return ahead;
    }
    auto lines = ShapeParagraphLines(*m_model, source, width, pageNumber, number);
    StoreLines(*m_model, source, *lines);
    return lines;
}
