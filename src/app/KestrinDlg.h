#pragma once

// The main window: dialog 102. It starts as a progress box while the first run builds the
// chapters and turns into the working window (tree, view control, command buttons). The
// window procedure is one message switch that forwards to small On... handlers; the work is
// done by the generation driver, the chapter tree and the other subsystems.

#include "app/ChapterCommands.h"
#include "app/ClipboardGuard.h"
#include "app/DocumentPages.h"
#include "app/KestrinResources.h"
#include "generate/BuildContext.h"
#include "generate/GenerationState.h"
#include "platform/hwpctrl/Hwpctrl.h"
#include "platform/ui/Dialog.h"

#include <memory>
#include <string>

class CKestrinDlg : public CDialog, private IRunProgress {
public:
    CKestrinDlg();
    ~CKestrinDlg() override;

    // The dialog's initialisation: the start-up sequence. Returns true (default focus).
    bool StartMainWindow();
    // WM_SET_LAYOUT: 1 the progress layout, 2 the working layout; anything else is ignored.
    void SetLayout(MessageParam layout);

    // The two editing controls: chapters are built in the hidden work control, the book and
    // the chapters are shown in the view control.
    CHwpctrl& GetViewControl() { return m_viewControl; }

    // What the runs, the builders and the chapter commands work on: the run's values, the
    // tree and the run's lists. The window owns it and shows its progress.
    CMainWindowState& GetRunState() { return m_state; }
    const CMainWindowState& GetRunState() const { return m_state; }

    // The author's commands on the current chapter (KestrinDlgChapters.cpp).
    void EditCurrentChapter();
    void SaveCurrentChapter();
    void RegenerateCurrentChapter(RegenerateCommand command);

    // The clipboard guard on the view control (KestrinDlgChapters.cpp).
    void CopyGuarded();
    void PasteGuarded();
    void CutGuarded();
    const CClipboardGuard& GetClipboardGuard() const { return m_clipboardGuard; }

    // The status line's text (1004).
    std::string GetStatusText() const;

    // The publishing buttons: save, save and upload, print (KestrinDlgPublish.cpp).
    void OnSaveButton();
    void OnSaveAndUploadButton();
    void OnPrintButton();

protected:
    std::unique_ptr<CWindow> MakeControl(const CDialogItemTemplate& item) override;
    bool OnInitDialog() override { return StartMainWindow(); }
    MessageResult WindowProc(uint32_t message, MessageParam wParam, MessageData lParam) override;

private:
    void BindControls();
    void SetUpEditingControls();
    void SetProgressLayout();
    void SetWorkingLayout();
    void OnSize();
    void OnGetMinMaxInfo(CMinMaxInfo& info);
    void OnPaint();
    void OnClose();
    void OnAssembleBook(MessageParam progressFlag);
    void OnCommand(int id);
    // The keyboard filter of the message pre-translation: true when it took the key.
    bool FilterKeyMessage(const CMessage& message);
    bool IsOwnWindow(WindowHandle window) const;
    MessageResult OnNotify(const CNotifyHeader& header);
    void ShowChapterInView(const std::string& bookmark);
    void ShowViewControl();
    void FailStartup(const std::string& message);

    CWindow* Control(int id) const { return GetDlgItem(id); }

    // The run's progress on bars 1000 and 1001 and its texts on line 1004.
    void ShowChapterSteps(int32_t percent) override;
    void ShowRunChapters(int32_t percent) override;
    void ShowStatus(const std::string& text) override;

    CMainWindowState m_state;
    std::string m_descriptionPath;
    CClipboardGuard m_clipboardGuard;
    bool m_keyFilterInstalled = false;
    CHwpctrl m_workControl;
    CHwpctrl m_viewControl;
    CDocumentPages m_viewPages{m_viewControl};
    // What the builders of a run work with: both controls, the chapter store and the QR steps.
    CBuildContext m_buildContext{m_state, m_workControl, m_viewControl, [this] { ShowViewControl(); }};
};
