#pragma once

// The undo history of a document's body: every step keeps the paragraphs that its edit
// replaced (with the objects they hold), and undoing or redoing a step swaps them with the
// ones that stand there now. The paragraphs keep their change stamps, so what the layout
// worked out for them still fits. The history also knows at which step the document is as
// it was saved.

#include "docengine/DocumentModel.h"

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <vector>

// Whether an undo step may run together with the one before it: letters typed one after
// another in one paragraph are undone as one.
enum class UndoGrouping : uint8_t { Separate, Typing };

// One undoable edit: paragraphs [first, first + count) as they are now, and the paragraphs
// that stood there before (with the objects they hold). Undoing swaps the two.
struct CUndoStep {
    size_t first = 0;
    size_t count = 0;
    CParagraphList other;
    std::map<uint32_t, CDocumentObject> otherObjects;
    CPosition caret;      // where the caret is with the current paragraphs
    CPosition otherCaret; // where it was with the other ones
    UndoGrouping grouping = UndoGrouping::Separate;
};

// What replaying a step changed: body paragraphs [first, first + count) are the ones it put
// back, and the caret belongs at `caret`.
struct CUndoReplay {
    size_t first = 0;
    size_t count = 0;
    CPosition caret;
};

class CUndoHistory {
public:
    // A step names the paragraphs that the edit may change (it may also add paragraphs
    // after them or join them); End closes it, comparing the body with what it was.
    void Begin(const CDocumentModel& model, CPosition caret, size_t firstParagraph, size_t lastParagraph,
               UndoGrouping grouping);
    void End(const CDocumentModel& model, CPosition caret);
    bool IsRecording() const { return m_openStep.has_value(); }
    // Drops every step: an edit outside a step moved the paragraphs that the steps name.
    void Forget();

    std::optional<CUndoReplay> Undo(CDocumentModel& model);
    std::optional<CUndoReplay> Redo(CDocumentModel& model);
    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }

    // The current state is the saved one: undoing or redoing back to it reaches it again.
    void MarkSaved() { m_savedDepth = m_undo.size(); }
    // The saved state can no longer be reached by undo and redo.
    void ForgetSaved() { m_savedDepth.reset(); }
    bool IsAtSaved() const { return m_savedDepth == m_undo.size(); }

private:
    // Takes the last step of one history, swaps it in and puts it on the other.
    std::optional<CUndoReplay> Replay(CDocumentModel& model, std::deque<CUndoStep>& from, std::deque<CUndoStep>& to);

    // The oldest step goes from the front once the history is full, with every edit.
    std::deque<CUndoStep> m_undo;
    std::deque<CUndoStep> m_redo;
    std::optional<CUndoStep> m_openStep;
    size_t m_openStepParagraphs = 0; // the paragraph count when the open step began
    // The number of undo steps at which the document is as saved; none once that state
    // cannot be reached by undo and redo any more.
    std::optional<size_t> m_savedDepth = 0;
};
