// The author's commands on the current chapter and the clipboard guard, forwarded to the
// chapter tree's subsystem with the window's controls.

#include "app/KestrinDlg.h"


void CKestrinDlg::EditCurrentChapter()
{
    ::EditCurrentChapter(m_state, m_buildContext.store);
}

void CKestrinDlg::SaveCurrentChapter()
{
    ::SaveCurrentChapter(m_state, m_viewControl);
}

void CKestrinDlg::RegenerateCurrentChapter(RegenerateCommand command)
{
    // The run replaces what the view holds: unsaved edits of another chapter than the one
    // rebuilt are offered for saving first (the rebuilt one's are dropped, as its question says).
    if (GetViewChapter(m_state) != m_state.currentChapter &&
        OfferToSaveViewChapter(m_state, m_viewControl) == UnsavedEdits::Cancelled)
        return;
    ::RegenerateCurrentChapter(m_state, command);
}

void CKestrinDlg::CopyGuarded()
{
    m_clipboardGuard.CopyGuarded(m_viewControl);
}

// A read-only view (the whole book) takes no paste, and a cut only copies.
void CKestrinDlg::PasteGuarded()
{
    if (m_viewControl.IsEditable())
        m_clipboardGuard.PasteGuarded(m_viewControl);
}

void CKestrinDlg::CutGuarded()
{
    m_clipboardGuard.CopyGuarded(m_viewControl);
    if (m_viewControl.IsEditable())
        m_viewControl.RunAction("Delete");
}

bool CKestrinDlg::IsOwnWindow(WindowHandle window) const
{
    if (window == GetHandle())
        return true;
    std::vector<const CWindow*> pending(GetChildren().begin(), GetChildren().end());
    while (!pending.empty()) {
        const CWindow* child = pending.back();
        pending.pop_back();
        if (child->GetHandle() == window)
            return true;
        pending.insert(pending.end(), child->GetChildren().begin(), child->GetChildren().end());
    }
    return false;
}

bool CKestrinDlg::FilterKeyMessage(const CMessage& message)
{
    if (message.message != WM_KEYDOWN || !IsOwnWindow(message.window))
        return false;
    // Inside a run's progress pump the view belongs to the builders: the guarded chords are
    // taken without acting, and Ctrl+S goes on to the control without a save.
    if (m_state.runActive)
        return FilterGuardedKeys(message, CGuardedKeys{});
    return FilterGuardedKeys(message, CGuardedKeys{[this] { CopyGuarded(); }, [this] { PasteGuarded(); },
                                                   [this] { CutGuarded(); }, [this] { SaveCurrentChapter(); }});
}
