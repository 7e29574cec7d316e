/*
 * Records edits as steps that swap a range of paragraphs, and the objects their cells place, with
 * an earlier copy. Begin copies the range before an edit, and End turns that copy into a step
 * sized by how far the paragraph count changed. Undo and Redo move a step between two deques
 * through Replay. SwapStep exchanges the model's range with the step's contents, so the same step
 * undoes on one pass and redoes on the next. m_savedDepth is the undo depth at the saved point; it
 * is dropped when no undo can reach that point again.
 */
#include "docengine/DocumentUndo.h"

#include <algorithm>
#include <iterator>

namespace {

// Enough for an afternoon's editing; the oldest steps go first.
constexpr size_t kMaxUndoSteps = 500;

// Precondition: now holds at least first + before.size() paragraphs. End ensures this by calling
// it only when the count did not change and the range fits.
bool SameVersions(const CParagraphList& before, const CParagraphList& now, size_t first)
{
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i].version != now[first + i].version)
            return false;
    }
    return true;
}

std::map<uint32_t, CDocumentObject> ObjectsOf(const CDocumentModel& model, size_t first, size_t count)
{
    std::map<uint32_t, CDocumentObject> objects;
    // The range is clipped to the model's paragraphs, and cells whose object is not found are
    // skipped.
    for (size_t p = first; p < first + count && p < model.paragraphs.size(); ++p) {
        for (const CCell& cell : model.paragraphs[p].cells) {
            if (!HoldsObject(cell))
                continue;
            if (const CDocumentObject* object = model.FindObject(cell.value))
                objects.emplace(cell.value, *object);
        }
    }
    return objects;
}

// Puts the step's paragraphs and objects in place of those that stand there now, and keeps
// those in the step instead.
void SwapStep(CDocumentModel& model, CUndoStep& step)
{
    auto& paragraphs = model.paragraphs;
    const auto first = paragraphs.begin() + static_cast<ptrdiff_t>(step.first);
    const auto last = paragraphs.begin() + static_cast<ptrdiff_t>(step.first + step.count);
    // The paragraphs now in the range are moved out, together with the objects their cells name,
    // so that afterwards the step holds the reverse swap.
    CParagraphList current(std::make_move_iterator(first), std::make_move_iterator(last));
    std::map<uint32_t, CDocumentObject> currentObjects;
    for (const CParagraph& paragraph : current) {
        for (const CCell& cell : paragraph.cells) {
            if (!HoldsObject(cell))
                continue;
            if (auto found = model.objects.find(cell.value); found != model.objects.end()) {
                currentObjects.emplace(found->first, std::move(found->second));
                model.objects.erase(found);
            }
        }
    }
    paragraphs.erase(first, last);
    paragraphs.insert(paragraphs.begin() + static_cast<ptrdiff_t>(step.first),
                      std::make_move_iterator(step.other.begin()), std::make_move_iterator(step.other.end()));
    // insert_or_assign replaces any object that still has the same id.
    for (auto& [id, object] : step.otherObjects)
        model.objects.insert_or_assign(id, std::move(object));
    const size_t restored = step.other.size();
    step.other = std::move(current);
    step.otherObjects = std::move(currentObjects);
    // Example: first 2, count 3, with one stored paragraph. Three paragraphs are taken out and one
    // is put in, so count becomes 1 and other holds the three.
    step.count = restored;
    // The carets are swapped so that the next replay puts the caret where this one left it.
    std::swap(step.caret, step.otherCaret);
}

} // namespace

// Any step opened by Begin is left as it is.
void CUndoHistory::Forget()
{
    m_undo.clear();
    m_redo.clear();
    m_savedDepth.reset();
}

void CUndoHistory::Begin(const CDocumentModel& model, CPosition caret, size_t firstParagraph, size_t lastParagraph,
                         UndoGrouping grouping)
{
    // A Begin with no End is dropped by the next Begin; an empty model leaves no step open.
    m_openStep.reset();
    const auto& paragraphs = model.paragraphs;
    if (paragraphs.empty())
        return;
    // Clamps to the last paragraph, then keeps first no later than last.
    lastParagraph = std::min(lastParagraph, paragraphs.size() - 1);
    firstParagraph = std::min(firstParagraph, lastParagraph);
    CUndoStep step;
    step.first = firstParagraph;
    step.count = lastParagraph - firstParagraph + 1;
    step.other.assign(paragraphs.begin() + static_cast<ptrdiff_t>(firstParagraph),
                      paragraphs.begin() + static_cast<ptrdiff_t>(lastParagraph) + 1);
    step.otherObjects = ObjectsOf(model, firstParagraph, step.count);
    step.otherCaret = caret;
    step.grouping = grouping;
    // End compares the count against this to find how many paragraphs the edit added or removed.
    m_openStepParagraphs = paragraphs.size();
    m_openStep = std::move(step);
}

void CUndoHistory::End(const CDocumentModel& model, CPosition caret)
{
    if (!m_openStep)
        return;
    CUndoStep step = std::move(*m_openStep);
    m_openStep.reset();
    const auto& paragraphs = model.paragraphs;
    const ptrdiff_t grown =
        static_cast<ptrdiff_t>(paragraphs.size()) - static_cast<ptrdiff_t>(m_openStepParagraphs);
    // Example: Begin over paragraphs 4 to 5 with 10 paragraphs, and 11 after the edit; grown is 1
    // and count becomes 3, covering 4 to 6. If the range would shrink to nothing or below, no step
    // is kept.
    if (static_cast<ptrdiff_t>(step.count) + grown <= 0)
        return;
    step.count = static_cast<size_t>(static_cast<ptrdiff_t>(step.count) + grown);
    step.caret = caret;
    if (step.first + step.count > paragraphs.size())
        return;
    // An edit that changed nothing (a Backspace at the very beginning) is no step.
    if (grown == 0 && SameVersions(step.other, paragraphs, step.first))
        return;
    m_redo.clear();
    // The saved state was undone and is now overwritten: no undo leads back to it.
    if (m_savedDepth && *m_savedDepth > m_undo.size())
        m_savedDepth.reset();
    // The step at the saved point is never merged, so an undo can always return to the saved
    // state.
    if (!m_undo.empty() && m_savedDepth != m_undo.size()) {
        CUndoStep& last = m_undo.back();
        // Consecutive typing in the same single paragraph merges only when the caret carries on
        // from where the last step left it. The earlier step keeps the state from before both
        // edits, so one undo reverts both.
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
        // Dropping the oldest step moves the saved point one step closer. At depth 0 it can no
        // longer be reached and is forgotten.
        m_undo.pop_front();
        if (m_savedDepth)
            m_savedDepth = *m_savedDepth > 0 ? std::optional<size_t>(*m_savedDepth - 1) : std::nullopt;
    }
}

std::optional<CUndoReplay> CUndoHistory::Undo(CDocumentModel& model)
{
    return Replay(model, m_undo, m_redo);
}

std::optional<CUndoReplay> CUndoHistory::Redo(CDocumentModel& model)
{
    return Replay(model, m_redo, m_undo);
}

std::optional<CUndoReplay> CUndoHistory::Replay(CDocumentModel& model, std::deque<CUndoStep>& from,
                                                std::deque<CUndoStep>& to)
{
    if (from.empty())
        return std::nullopt;
    CUndoStep step = std::move(from.back());
    from.pop_back();
    SwapStep(model, step);
    // After the swap, first and count give the range that now holds the restored paragraphs, and
    // caret is where the caret belongs.
    CUndoReplay replay{step.first, step.count, step.caret};
    to.push_back(std::move(step));
    return replay;
}
