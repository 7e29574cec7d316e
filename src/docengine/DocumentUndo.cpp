// The undo history: every step keeps the paragraphs that its edit replaced, and undoing or
// redoing a step swaps them with the ones that stand there now. The paragraphs keep their
// versions, so the lines cached on them stay valid and an undo is not shaped again.

#include "docengine/Document.h"

#include <algorithm>

namespace {

// Enough for an afternoon's editing; the oldest steps go first.
constexpr size_t kMaxUndoSteps = 500;

bool HoldsObjectCell(const CCell& cell)
{
    return cell.kind == InlineKind::FieldBegin || cell.kind == InlineKind::FieldEnd ||
           cell.kind == InlineKind::Bookmark || cell.kind == InlineKind::Picture;
}

bool SameVersions(const std::vector<CParagraph>& before, const std::vector<CParagraph>& now, size_t first)
{
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i].version != now[first + i].version)
            return false;
    }
    return true;
}

} // namespace

void CDocument::ForgetHistoryUnlessRecording()
{
    if (m_openStep || m_swapping)
        return;
    m_undo.clear();
    m_redo.clear();
    m_cleanDepth.reset();
}

void CDocument::SetModified(bool modified)
{
    m_modified = modified;
    if (modified)
        m_cleanDepth.reset();
    else
        m_cleanDepth = m_undo.size();
}

std::map<uint32_t, CDocumentObject> CDocument::ObjectsOf(size_t first, size_t count) const
{
    std::map<uint32_t, CDocumentObject> objects;
    for (size_t p = first; p < first + count && p < m_paragraphs.size(); ++p) {
        for (const CCell& cell : m_paragraphs[p].cells) {
            if (!HoldsObjectCell(cell))
                continue;
            if (const CDocumentObject* object = FindObject(cell.value))
                objects.emplace(cell.value, *object);
        }
    }
    return objects;
}

void CDocument::BeginUndoStep(size_t firstParagraph, size_t lastParagraph, UndoGrouping grouping)
{
    m_openStep.reset();
    if (m_paragraphs.empty())
        return;
    lastParagraph = std::min(lastParagraph, m_paragraphs.size() - 1);
    firstParagraph = std::min(firstParagraph, lastParagraph);
    CUndoStep step;
    step.first = firstParagraph;
    step.count = lastParagraph - firstParagraph + 1;
    step.other.assign(m_paragraphs.begin() + static_cast<ptrdiff_t>(firstParagraph),
                      m_paragraphs.begin() + static_cast<ptrdiff_t>(lastParagraph) + 1);
    step.otherObjects = ObjectsOf(firstParagraph, step.count);
    step.otherCaret = m_caret;
    step.grouping = grouping;
    m_openStepParagraphs = m_paragraphs.size();
    m_openStep = std::move(step);
}

void CDocument::EndUndoStep()
{
    if (!m_openStep)
        return;
    CUndoStep step = std::move(*m_openStep);
    m_openStep.reset();
    const ptrdiff_t grown =
        static_cast<ptrdiff_t>(m_paragraphs.size()) - static_cast<ptrdiff_t>(m_openStepParagraphs);
    if (static_cast<ptrdiff_t>(step.count) + grown <= 0)
        return;
    step.count = static_cast<size_t>(static_cast<ptrdiff_t>(step.count) + grown);
    step.caret = m_caret;
    if (step.first + step.count > m_paragraphs.size())
        return;
    // An edit that changed nothing (a Backspace at the very beginning) is no step.
    if (grown == 0 && SameVersions(step.other, m_paragraphs, step.first))
        return;
    m_redo.clear();
    // The saved state was undone and is now overwritten: no undo leads back to it.
    if (m_cleanDepth && *m_cleanDepth > m_undo.size())
        m_cleanDepth.reset();
    if (!m_undo.empty() && m_cleanDepth != m_undo.size()) {
        CUndoStep& last = m_undo.back();
        const bool typingOn = step.grouping == UndoGrouping::Typing && last.grouping == UndoGrouping::Typing &&
                              grown == 0 && step.count == 1 && last.count == 1 && last.first == step.first &&
                              last.caret == step.otherCaret;
        if (typingOn) {
            last.caret = step.caret;
            return;
        }
    }
    m_undo.push_back(std::move(step));
    if (m_undo.size() > kMaxUndoSteps) {
        m_undo.erase(m_undo.begin());
        if (m_cleanDepth)
            m_cleanDepth = *m_cleanDepth > 0 ? std::optional<size_t>(*m_cleanDepth - 1) : std::nullopt;
    }
}

void CDocument::SwapUndoStep(CUndoStep& step)
{
    m_swapping = true;
    std::vector<CParagraph> current(std::make_move_iterator(m_paragraphs.begin() + static_cast<ptrdiff_t>(step.first)),
                                    std::make_move_iterator(m_paragraphs.begin() +
                                                            static_cast<ptrdiff_t>(step.first + step.count)));
    std::map<uint32_t, CDocumentObject> currentObjects;
    for (const CParagraph& paragraph : current) {
        for (const CCell& cell : paragraph.cells) {
            if (!HoldsObjectCell(cell))
                continue;
            if (auto found = m_objects.find(cell.value); found != m_objects.end()) {
                currentObjects.emplace(found->first, std::move(found->second));
                m_objects.erase(found);
            }
        }
    }
    m_paragraphs.erase(m_paragraphs.begin() + static_cast<ptrdiff_t>(step.first),
                       m_paragraphs.begin() + static_cast<ptrdiff_t>(step.first + step.count));
    m_paragraphs.insert(m_paragraphs.begin() + static_cast<ptrdiff_t>(step.first),
                        std::make_move_iterator(step.other.begin()), std::make_move_iterator(step.other.end()));
    for (auto& [id, object] : step.otherObjects)
        m_objects.insert_or_assign(id, std::move(object));
    const size_t restored = step.other.size();
    step.other = std::move(current);
    step.otherObjects = std::move(currentObjects);
    step.count = restored;
    std::swap(step.caret, step.otherCaret);

    m_anchor.reset();
    m_areaCaret.reset();
    m_typingShapeSet = false;
    m_caret = step.caret;
    if (m_caret.paragraph >= m_paragraphs.size() || m_caret.offset > m_paragraphs[m_caret.paragraph].cells.size())
        m_caret = {step.first, 0};
    // The restored paragraphs keep their versions and cached lines; only the flow from the
    // first of them on is placed again, as far as it differs from before.
    m_layoutDirtyFrom = std::min(m_layoutDirtyFrom, step.first);
    m_layoutUnchangedTail = std::min(m_layoutUnchangedTail, m_paragraphs.size() - step.first - restored);
    m_fieldIndexValidBefore = std::min(m_fieldIndexValidBefore, step.first);
    m_swapping = false;
}

bool CDocument::Undo()
{
    return ReplayStep(m_undo, m_redo);
}

bool CDocument::Redo()
{
    return ReplayStep(m_redo, m_undo);
}

bool CDocument::ReplayStep(std::vector<CUndoStep>& from, std::vector<CUndoStep>& to)
{
    if (from.empty())
        return false;
    CUndoStep step = std::move(from.back());
    from.pop_back();
    SwapUndoStep(step);
    to.push_back(std::move(step));
    m_modified = m_cleanDepth != m_undo.size();
    return true;
}
