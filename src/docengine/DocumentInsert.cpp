// Moving content between documents: inserting a whole document at the caret, copying the
// selected block out, and making headers and footers.

#include "docengine/ContentCopier.h"
#include "docengine/Document.h"

#include <algorithm>
#include <optional>
#include <set>

// The per-page texts of the inserted document's headers and footers move along with their
// areas. Their pages count from the first page of their section, and the inserted sections
// stay sections of their own, so the numbers hold as they are.
void CDocument::CopyAreaInstanceTexts(const CDocument& source, CContentCopier& copier)
{
    for (const auto& [key, cells] : source.m_model.areaTexts) {
        const std::optional<uint32_t> area = copier.MappedArea(key.areaId);
        if (!area)
            continue;
        const CAreaTextKey mapped{*area, copier.MapObject(key.fieldId), key.page};
        m_model.areaTexts[mapped] = copier.CopyCells(cells, 0, cells.size());
    }
}

void CDocument::MoveCaretPastTable(const CParaShape& shape)
{
    const std::optional<CTableCellRef> cell = m_model.paragraphs[m_caret.paragraph].tableCell;
    if (!cell)
        return;
    size_t after = m_caret.paragraph;
    while (after < m_model.paragraphs.size() && m_model.paragraphs[after].tableCell &&
           m_model.paragraphs[after].tableCell->table == cell->table)
        ++after;
    if (after == m_model.paragraphs.size() || m_model.paragraphs[after].tableCell) {
        CParagraph empty;
        empty.shape = shape;
        empty.endShape = m_model.paragraphs[after - 1].endShape;
        empty.version = NextParagraphVersion();
        m_model.paragraphs.insert(m_model.paragraphs.begin() + static_cast<ptrdiff_t>(after), std::move(empty));
        TouchStructure(after);
    }
    m_caret = {after, 0};
}

Result<void> CDocument::InsertDocument(const CDocument& source, const CInsertOptions& options)
{
    if (&source == this)
        return MakeError(ErrorKind::Invalid, "a document cannot be inserted into itself");
    if (m_areaCaret) {
        // Header and footer instances hold one run of text; the document goes in as text.
        std::string text = source.GetPlainText();
        InsertTextIntoArea(text);
        return Ok();
    }
    DeleteSelectionIfAny();
    m_typingShapeSet = false;
    CContentCopier copier(m_model, source.m_model, ShapeAtCaret(),
                          options.keepCharShape ? CContentCopier::DefaultShape::Keep : CContentCopier::DefaultShape::Adopt);
    const CParaShape hostShape = [&] {
        CParaShape shape = m_model.paragraphs[m_caret.paragraph].shape;
        shape.pageBreakBefore = false;
        shape.columnBreakBefore = false;
        return shape;
    }();
    std::vector<CParagraph> inserted;
    inserted.reserve(source.m_model.paragraphs.size());
    for (const CParagraph& paragraph : source.m_model.paragraphs) {
        CParagraph copy = copier.CopyParagraph(
            paragraph, options.keepSection ? CContentCopier::SectionStart::Keep : CContentCopier::SectionStart::Drop);
        if (!options.keepParaShape && copy.shape == CParaShape{})
            copy.shape = hostShape;
        inserted.push_back(std::move(copy));
    }
    size_t first = m_caret.paragraph;

    if (options.keepSection) {
        // The inserted sections stand as whole paragraphs of their own; what follows the
        // caret continues in a copy of the host's section.
        // The continuation's headers are copies with ids of their own, so each section's
        // page texts and fields stay apart. A section cannot begin inside a table: with the
        // caret in one, the sections go after the table.
        MoveCaretPastTable(hostShape);
        const CSection& hostSection = GetSectionOf(m_caret.paragraph);
        auto continuation = CContentCopier(m_model, m_model, 0, CContentCopier::DefaultShape::Keep).CopySection(hostSection);
        // The rest of the host section goes on counting its pages and hides nothing on the
        // first page it starts.
        continuation->firstPageNumber = 0;
        continuation->firstPageHiding = {};
        if (m_caret.offset > 0)
            SplitParagraphAtCaret();
        size_t at = m_caret.paragraph;
        // An empty last paragraph that begins a section of its own (a blank page with its
        // headers and footers; not a new document's only paragraph) keeps its section: the
        // inserted sections follow it instead of taking its place.
        const CParagraph& atCaret = m_model.paragraphs[at];
        if (at > 0 && at + 1 == m_model.paragraphs.size() && atCaret.cells.empty() && atCaret.sectionStart)
            ++at;
        size_t count = inserted.size();
        if (!inserted.front().sectionStart) {
            inserted.front().sectionStart = std::make_shared<CSection>();
            inserted.front().sectionStart->geometry = hostSection.geometry;
        }
        m_model.paragraphs.insert(m_model.paragraphs.begin() + static_cast<ptrdiff_t>(at),
                            std::make_move_iterator(inserted.begin()), std::make_move_iterator(inserted.end()));
        size_t after = at + count;
        const bool followed = after < m_model.paragraphs.size();
        bool trailingEmpty = followed && after + 1 == m_model.paragraphs.size() &&
                             m_model.paragraphs[after].cells.empty() && !m_model.paragraphs[after].shape.pageBreakBefore;
        if (trailingEmpty) {
            m_model.paragraphs.erase(m_model.paragraphs.begin() + static_cast<ptrdiff_t>(after));
        } else if (followed && !m_model.paragraphs[after].sectionStart) {
            m_model.paragraphs[after].sectionStart = continuation;
        }
        m_caret = {after - 1, m_model.paragraphs[after - 1].cells.size()};
        m_anchor.reset();
        TouchStructure(std::min(first, at));
        for (size_t p = at; p < std::min(after + 1, m_model.paragraphs.size()); ++p)
            Touch(p);
        CopyAreaInstanceTexts(source, copier);
        return Ok();
    }

    if (m_model.paragraphs[m_caret.paragraph].tableCell) {
        // Paragraphs put into a table cell stand in that cell; a table they hold keeps its
        // text there without its grid.
        for (CParagraph& paragraph : inserted)
            paragraph.tableCell = m_model.paragraphs[m_caret.paragraph].tableCell;
    } else {
        // The caret's paragraph takes the first inserted paragraph's cells and the last one
        // takes the rest of the caret's paragraph: where those stand in a table, an empty
        // paragraph between keeps the table's paragraphs its own.
        CParagraph boundary;
        boundary.shape = hostShape;
        boundary.endShape = ShapeAtCaret();
        boundary.version = NextParagraphVersion();
        if (inserted.front().tableCell)
            inserted.insert(inserted.begin(), boundary);
        if (inserted.back().tableCell)
            inserted.push_back(boundary);
    }
    CParagraph& host = m_model.paragraphs[m_caret.paragraph];
    std::vector<CCell> suffix(host.cells.begin() + static_cast<ptrdiff_t>(m_caret.offset), host.cells.end());
    bool atParagraphStart = m_caret.offset == 0;
    host.cells.resize(m_caret.offset);
    if (inserted.size() == 1) {
        CParagraph& only = inserted.front();
        host.cells.insert(host.cells.end(), only.cells.begin(), only.cells.end());
        size_t caretOffset = host.cells.size();
        host.cells.insert(host.cells.end(), suffix.begin(), suffix.end());
        if (options.keepParaShape && atParagraphStart && suffix.empty()) {
            bool pageBreak = host.shape.pageBreakBefore;
            host.shape = only.shape;
            host.shape.pageBreakBefore = pageBreak || only.shape.pageBreakBefore;
        }
        if (host.cells.empty())
            host.endShape = only.endShape;
        m_caret.offset = caretOffset;
        TouchStructure(m_caret.paragraph);
        return Ok();
    }
    CParagraph& head = inserted.front();
    host.cells.insert(host.cells.end(), head.cells.begin(), head.cells.end());
    if (options.keepParaShape && atParagraphStart) {
        bool pageBreak = host.shape.pageBreakBefore;
        host.shape = head.shape;
        host.shape.pageBreakBefore = pageBreak || head.shape.pageBreakBefore;
    }
    if (atParagraphStart)
        host.endShape = head.endShape;
    CParagraph& tail = inserted.back();
    size_t caretOffset = tail.cells.size();
    tail.cells.insert(tail.cells.end(), suffix.begin(), suffix.end());
    size_t at = m_caret.paragraph + 1;
    m_model.paragraphs.insert(m_model.paragraphs.begin() + static_cast<ptrdiff_t>(at),
                        std::make_move_iterator(inserted.begin() + 1), std::make_move_iterator(inserted.end()));
    m_caret = {at + inserted.size() - 2, caretOffset};
    m_anchor.reset();
    TouchStructure(first);
    // The inserted paragraphs are new, up to the last one, which took the host's rest.
    Touch(m_caret.paragraph);
    return Ok();
}

CDocument CDocument::CopySelection() const
{
    CDocument block;
    auto selection = GetSelection();
    *block.m_model.paragraphs[0].sectionStart = GetSectionOf(m_caret.paragraph);
    block.m_model.paragraphs[0].sectionStart->areas.clear();
    if (!selection)
        return block;
    auto [from, to] = *selection;
    // Boundaries of fields that are only partly selected are left out of the copy.
    const std::set<uint32_t> drop = FieldsCutBy(from, to);
    CContentCopier copier(block.m_model, m_model, 0, CContentCopier::DefaultShape::Keep);
    CParagraphList paragraphs;
    for (size_t p = from.paragraph; p <= to.paragraph; ++p) {
        const CParagraph& source = m_model.paragraphs[p];
        size_t begin = p == from.paragraph ? from.offset : 0;
        size_t end = p == to.paragraph ? to.offset : source.cells.size();
        CParagraph copy;
        copy.cells = copier.CopyCells(source.cells, begin, end, &drop);
        copy.shape = copier.MapParaShape(source.shape);
        if (p == from.paragraph)
            copy.shape.pageBreakBefore = false;
        copy.endShape = copier.MapShape(source.endShape);
        copy.version = NextParagraphVersion();
        paragraphs.push_back(std::move(copy));
    }
    paragraphs[0].sectionStart = block.m_model.paragraphs[0].sectionStart;
    block.m_model.paragraphs = std::move(paragraphs);
    block.m_modified = false;
    return block;
}

uint32_t CDocument::AddPageArea(AreaKind kind, AreaPages pages, const CDocument& content)
{
    CContentCopier copier(m_model, content.m_model, 0, CContentCopier::DefaultShape::Keep);
    CPageArea area;
    area.kind = kind;
    area.pages = pages;
    area.id = NewObjectId();
    for (const CParagraph& paragraph : content.m_model.paragraphs)
        area.paragraphs.push_back(copier.CopyParagraph(paragraph, CContentCopier::SectionStart::Drop));
    size_t start = m_caret.paragraph;
    while (start > 0 && !m_model.paragraphs[start].sectionStart)
        --start;
    CSection& section = *m_model.paragraphs[start].sectionStart;
    std::erase_if(section.areas, [&](const CPageArea& old) { return old.kind == kind && old.pages == pages; });
    uint32_t id = area.id;
    section.areas.push_back(std::move(area));
    Touch(start);
    return id;
}
