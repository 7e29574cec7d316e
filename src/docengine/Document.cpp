/*
 * Handles the document's state: construction, moves and reset, loading a model, change marking,
 * caret and selection, the lazily made layout and undo replay. Every edit reports through Touch or
 * TouchStructure, which restamp the paragraph, mark the layout from it on and drop the undo
 * history outside a recorded step. Caret moves go through MoveCaretTo, which checks the position
 * and clears the selection, the header or footer caret and the typing shape. Layout queries all go
 * through Layout(), which builds the layout on first use.
 */
#include "docengine/Document.h"

#include "docengine/ContentCopier.h"
#include "docengine/DocumentModelCheck.h"
#include "docengine/PageFrame.h"

#include <algorithm>

CDocument::CDocument()
{
    Reset();
}

CDocument::~CDocument() = default;

CDocument::CDocument(CDocument&& other) noexcept
    : m_model(std::move(other.m_model)), m_typingShape(other.m_typingShape),
      m_typingShapeSet(other.m_typingShapeSet), m_caret(other.m_caret), m_anchor(other.m_anchor),
      m_areaCaret(other.m_areaCaret), m_modified(other.m_modified), m_history(std::move(other.m_history)),
      m_fields(std::move(other.m_fields)), m_layoutChanges(other.m_layoutChanges),
      m_layout(std::move(other.m_layout))
{
    // The layout was bound to the other document's model and change marks; Attach points it at the
    // ones now held here.
    if (m_layout)
        m_layout->Attach(m_model, m_layoutChanges);
}

CDocument& CDocument::operator=(CDocument&& other) noexcept
{
    if (this == &other)
        return *this;
    m_model = std::move(other.m_model);
    m_typingShape = other.m_typingShape;
    m_typingShapeSet = other.m_typingShapeSet;
    m_caret = other.m_caret;
    m_anchor = other.m_anchor;
    m_areaCaret = other.m_areaCaret;
    m_modified = other.m_modified;
    m_history = std::move(other.m_history);
    m_fields = std::move(other.m_fields);
    m_layoutChanges = other.m_layoutChanges;
    m_layout = std::move(other.m_layout);
    if (m_layout)
        m_layout->Attach(m_model, m_layoutChanges);
    return *this;
}

void CDocument::Reset()
{
    m_model = MakeEmptyDocumentModel();
    m_typingShape = 0;
    m_typingShapeSet = false;
    m_caret = {};
    m_anchor.reset();
    m_areaCaret.reset();
    m_modified = false;
    m_history = {};
    m_fields.Clear();
    // The layout is dropped and every paragraph marked, so the next Layout() call starts from
    // scratch.
    m_layoutChanges.MarkAll();
    m_layout.reset();
}

Result<CDocument> CDocument::CreateFromModel(CDocumentModel model, AreaTextPages areaTextPages)
{
    // The model is checked before anything uses it; a failed check returns its error.
    if (auto checked = CheckDocumentModel(model); !checked)
        return checked.GetError();
    CDocument document;
    document.m_model = std::move(model);
    // Every paragraph gets its own stamp from the shared counter.
    for (CParagraph& paragraph : document.m_model.paragraphs)
        paragraph.version = NextParagraphVersion();
    // Keeps new ids above every id the model already uses: with nextObjectId 5 and a highest id of
    // 9, it becomes 10.
    document.m_model.nextObjectId = std::max(document.m_model.nextObjectId, HighestObjectId(document.m_model) + 1);
    // Comes after the stamping and the move into the document, because recounting lays the
    // document out.
    if (areaTextPages == AreaTextPages::FromDocumentStart)
        document.CountAreaTextPagesFromSections();
    return document;
}

void CDocument::CountAreaTextPagesFromSections()
{
    auto& areaTexts = m_model.areaTexts;
    // With no texts there is nothing to recount, and with a single section the keys are left as
    // they are.
    if (areaTexts.empty() || GetSectionCount() == 1)
        return;
    std::map<uint32_t, int> firstPageOfArea;
    for (size_t p = 0; p < m_model.paragraphs.size(); ++p) {
        if (!m_model.paragraphs[p].sectionStart)
            continue;
        // Lays the document out to learn the page of each section's first paragraph; a paragraph
        // without slots counts as page 0.
        const auto& slots = Layout().GetPlacement(p).slots;
        const int firstPage = slots.empty() ? 0 : slots.front().page;
        for (const CPageArea& area : m_model.paragraphs[p].sectionStart->areas)
            firstPageOfArea[area.id] = firstPage;
    }
    std::map<CAreaTextKey, std::vector<CCell>> recounted;
    for (auto& [key, cells] : areaTexts) {
        auto firstPage = firstPageOfArea.find(key.areaId);
        // A text for a page before its own section could never show.
        if (firstPage == firstPageOfArea.end() || key.page < firstPage->second)
            continue;
        // Example: for an area whose section begins on page 4, a text keyed to page 6 becomes page
        // 2. A text keyed to page 3, or to an area that no section holds, is dropped.
        recounted.emplace(CAreaTextKey{key.areaId, key.fieldId, key.page - firstPage->second}, std::move(cells));
    }
    areaTexts = std::move(recounted);
}

uint16_t CDocument::AddCharShape(const CCharShape& shape)
{
    return FindOrAddCharShape(m_model, shape);
}

void CDocument::Touch(size_t paragraph)
{
    // Outside a recorded step the history is forgotten first, because its paragraph numbers may
    // not hold after this edit.
    ForgetHistoryUnlessRecording();
    m_modified = true;
    auto& paragraphs = m_model.paragraphs;
    // An index at or past the end is not restamped, but it still marks the layout from there.
    if (paragraph < paragraphs.size())
        paragraphs[paragraph].version = NextParagraphVersion();
    m_layoutChanges.Mark(paragraph, paragraphs.size());
}

void CDocument::TouchStructure(size_t paragraph)
{
    Touch(paragraph);
    m_fields.Invalidate(paragraph);
}

// --- caret and selection ---------------------------------------------------------------

bool CDocument::MoveCaretTo(CPosition position)
{
    // An offset equal to the cell count is valid: it is the end of the paragraph.
    if (position.paragraph >= m_model.paragraphs.size() ||
        position.offset > m_model.paragraphs[position.paragraph].cells.size())
        return false;
    // Any accepted move ends a selection, leaves a header or footer field, and lets typing take
    // the shape at the new caret.
    m_areaCaret.reset();
    m_anchor.reset();
    m_typingShapeSet = false;
    m_caret = position;
    return true;
}

void CDocument::Select(CPosition from, CPosition to)
{
    // The caret moves to `to` first, which also clears the old anchor; an invalid `from` then
    // leaves the caret there without a selection.
    if (!MoveCaretTo(to) || from.paragraph >= m_model.paragraphs.size() ||
        from.offset > m_model.paragraphs[from.paragraph].cells.size())
        return;
    m_anchor = from;
}

void CDocument::ClearSelection()
{
    m_anchor.reset();
}

std::optional<std::pair<CPosition, CPosition>> CDocument::GetSelection() const
{
    // An anchor equal to the caret is an empty selection; otherwise the ends come back ordered,
    // earlier first.
    if (!m_anchor || *m_anchor == m_caret)
        return std::nullopt;
    return std::make_pair(std::min(*m_anchor, m_caret), std::max(*m_anchor, m_caret));
}

void CDocument::MoveDocBegin()
{
    MoveCaretTo({0, 0});
}

void CDocument::MoveDocEnd()
{
    // The end of the last paragraph, after its last cell.
    MoveCaretTo({m_model.paragraphs.size() - 1, m_model.paragraphs.back().cells.size()});
}

void CDocument::MovePageBegin()
{
    // Needs the layout, which knows where the caret's page starts.
    CPosition start = Layout().GetPageStartOfCaret(m_caret);
    MoveCaretTo(start);
}

// --- layout ----------------------------------------------------------------------------

CDocumentLayout& CDocument::Layout()
{
    if (!m_layout) {
        // Made on first use, with every paragraph marked, so the first layout covers the whole
        // document.
        m_layout = std::make_unique<CDocumentLayout>(m_model, m_layoutChanges);
        m_layoutChanges.MarkAll();
    }
    return *m_layout;
}

int CDocument::GetPageCount()
{
    return Layout().GetPageCount();
}

CCaretStatus CDocument::GetCaretStatus()
{
    return Layout().GetCaretStatus(m_caret);
}

Result<CPageFrame> CDocument::BuildPageFrame(int pageIndex)
{
    return Layout().BuildPageFrame(pageIndex);
}

std::optional<CPageBox> CDocument::GetCaretBox(CPosition position)
{
    return Layout().GetCaretBox(position);
}

CPosition CDocument::HitTest(int page, double x, double y)
{
    return Layout().HitTest(page, x, y);
}

CPosition CDocument::PositionOnNextLine(CPosition from, int lines, double x)
{
    return Layout().PositionOnNextLine(from, lines, x);
}

CPosition CDocument::LineStart(CPosition position)
{
    return Layout().LineStart(position);
}

CPosition CDocument::LineEnd(CPosition position)
{
    return Layout().LineEnd(position);
}

std::vector<CPageBox> CDocument::GetSelectionBoxes(int page, CPosition from, CPosition to)
{
    return Layout().GetSelectionBoxes(page, from, to);
}

// --- undo ------------------------------------------------------------------------------

void CDocument::ForgetHistoryUnlessRecording()
{
    // Inside an undo step, the change belongs to the step being recorded.
    if (!m_history.IsRecording())
        m_history.Forget();
}

void CDocument::SetModified(bool modified)
{
    m_modified = modified;
    // Modified drops the saved mark, so no undo or redo state counts as saved any more; unmodified
    // marks the current state as saved.
    if (modified)
        m_history.ForgetSaved();
    else
        m_history.MarkSaved();
}

void CDocument::BeginUndoStep(size_t firstParagraph, size_t lastParagraph, UndoGrouping grouping)
{
    m_history.Begin(m_model, m_caret, firstParagraph, lastParagraph, grouping);
}

void CDocument::EndUndoStep()
{
    m_history.End(m_model, m_caret);
}

bool CDocument::Undo()
{
    return ApplyReplay(m_history.Undo(m_model));
}

bool CDocument::Redo()
{
    return ApplyReplay(m_history.Redo(m_model));
}

bool CDocument::ApplyReplay(const std::optional<CUndoReplay>& replay)
{
    if (!replay)
        return false;
    m_anchor.reset();
    m_areaCaret.reset();
    m_typingShapeSet = false;
    m_caret = replay->caret;
    const auto& paragraphs = m_model.paragraphs;
    // A replayed caret that does not exist in the restored paragraphs falls back to the start of
    // the first replayed paragraph.
    if (m_caret.paragraph >= paragraphs.size() || m_caret.offset > paragraphs[m_caret.paragraph].cells.size())
        m_caret = {replay->first, 0};
    // The restored paragraphs keep their change stamps and so what the layout worked out
    // for them; only the flow from the first of them on is placed again, as far as it
    // differs from before.
    m_layoutChanges.MarkReplaced(replay->first, replay->count, paragraphs.size());
    // The field index is rebuilt from the first replayed paragraph on.
    m_fields.Invalidate(replay->first);
    // Modified unless the replay landed on the state marked as saved.
    m_modified = !m_history.IsAtSaved();
    return true;
}
