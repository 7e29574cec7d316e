// The main window's two layouts, resizing, minimum size and painting. The layouts are fixed
// in pixels from the desktop and the work area; control positions are relative to the
// window's outer rectangle in client coordinates, so they include the frame.

#include "app/KestrinDlg.h"

#include "book/BookKinds.h"
#include "platform/ui/Desktop.h"
#include "storage/CodePage.h"

namespace {

// The minimum window size for the working layout; OnGetMinMaxInfo applies it only while
// layoutState is 2, so the fixed-size progress layout has no minimum.
constexpr CSize kWorkingMinimumSize{1050, 500};

// Unlike the template's DS_MODALFRAME style, this adds a sizing frame and the minimise and
// maximise boxes, so only the working layout can be resized.
constexpr uint32_t kWorkingStyle = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU |
                                   WS_SIZINGFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | DS_SHELLFONT;

// Show and Move skip a null control, so a control that Control() does not find drops out of a
// layout step instead of being dereferenced.
void Show(CWindow* control, bool visible)
{
    if (control)
        control->ShowWindow(visible ? ShowCommand::Show : ShowCommand::Hide);
}

void Move(CWindow* control, int x, int y, int width, int height)
{
    if (control)
        control->MoveWindow(x, y, width, height);
}

// Keeps the control's top and size and puts its right edge at the given x.
void MoveRightEdge(CWindow* control, int right)
{
    // Hidden controls are left alone. The move does not repaint, and the control is redrawn once
    // through Invalidate without erasing its background.
    if (!control || !control->IsWindowVisible())
        return;
    const CRect rect = control->GetWindowRect();
    // For a 90-pixel-wide button and right = 958, the button moves to x = 868 and keeps its top
    // and height.
    control->MoveWindow(right - rect.Width(), rect.top, rect.Width(), rect.Height(), RepaintMode::NoRepaint);
    control->Invalidate(EraseMode::NoErase);
}

} // namespace

void CKestrinDlg::SetLayout(MessageParam layout)
{
    if (layout == kProgressLayout)
        SetProgressLayout();
    else if (layout == kWorkingLayout)
        SetWorkingLayout();
}

void CKestrinDlg::SetProgressLayout()
{
    // layoutState 1 marks the progress layout and 2 the working layout; OnGetMinMaxInfo reads it.
    m_state.layoutState = 1;
    for (int id : {IDC_VIEW_CONTROL, IDC_CHAPTER_TREE, IDC_UPLOAD_BUTTON, IDC_SAVE_BUTTON, IDC_REGENERATE_BUTTON,
                   IDC_PRINT_BUTTON})
        Show(Control(id), false);
    for (int id : {IDC_TITLE_TEXT, IDC_STATUS_TEXT, IDC_CHAPTER_PROGRESS, IDC_RUN_PROGRESS})
        Show(Control(id), true);

    const CRect desktop = GetDesktopRect();
    // A 246 by 144 window centred on the desktop: on a 1920 by 1080 desktop it goes to (837, 468).
    MoveWindow(desktop.Width() / 2 - 123, desktop.Height() / 2 - 72, 246, 144);
    if (CWindow* title = Control(IDC_TITLE_TEXT)) {
        const CRect titleRect = title->GetWindowRect();
        // The status line goes 5 pixels below the title text, 220 wide, with the title's height.
        Move(Control(IDC_STATUS_TEXT), titleRect.left, titleRect.bottom + 5, 220, titleRect.Height());
    }
}

void CKestrinDlg::SetWorkingLayout()
{
    m_state.layoutState = 2;
    Show(Control(IDC_TITLE_TEXT), false);
    Show(Control(IDC_CHAPTER_PROGRESS), false);
    Show(Control(IDC_RUN_PROGRESS), false);
    Show(Control(IDC_SAVE_BUTTON), true);
    Show(Control(IDC_VIEW_CONTROL), true);
    SetStyle(kWorkingStyle);

    const std::string& mode = m_state.run.launch.mode;
    const CRect desktop = GetDesktopRect();
    const CRect workArea = GetWorkArea();
    // Outside the book modes, the window is 970 wide and centred (x = 475 on a 1920-wide desktop).
    // It starts 10 pixels from the top and is 25 pixels shorter than the work area.
    if (!IsBookMode(mode)) {
        Show(Control(IDC_REGENERATE_BUTTON), true);
        Show(Control(IDC_STATUS_TEXT), false);
        MoveWindow(desktop.Width() / 2 - 485, 10, 970, workArea.Height() - 25);
        const CRect r = GetOuterRectInClient();
        // The view starts 70 pixels below the outer top, under the button row at 35, with 12-pixel
        // side margins.
        Move(Control(IDC_VIEW_CONTROL), r.left + 12, r.top + 70, r.Width() - 24, r.Height() - 80);
        Move(Control(IDC_SAVE_BUTTON), r.right - 105, r.top + 35, 90, 30);
        // The regenerate button sits 100 pixels left of the save button, both 90 by 30.
        Move(Control(IDC_REGENERATE_BUTTON), r.right - 205, r.top + 35, 90, 30);
    } else {
        // The book modes use a 1400-wide window with the chapter tree (400 wide) on the left and
        // the view on the right.
        MoveWindow(desktop.Width() / 2 - 700, 5, 1400, workArea.Height() - 5);
        const CRect r = GetOuterRectInClient();
        Show(Control(IDC_CHAPTER_TREE), true);
        Move(Control(IDC_CHAPTER_TREE), r.left + 12, r.top + 70, 400, r.Height() - 80);
        // The view starts at 85, below the status line, which sits at 70 and is 15 high.
        Move(Control(IDC_VIEW_CONTROL), r.left + 430, r.top + 85, r.Width() - 445, r.Height() - 80);
        Move(Control(IDC_STATUS_TEXT), r.left + 430, r.top + 70, r.Width() - 445, 15);
        ShowChapterStatus(m_state, kKindBookRoot);
        if (CWindow* upload = Control(IDC_UPLOAD_BUTTON)) {
            upload->ShowWindow(ShowCommand::Show);
            upload->MoveWindow(r.right - 215, r.top + 35, 200, 30);
            // The upload button is shown in every book mode but stays disabled in
            // kModeReadonlyVelmora.
            upload->EnableWindow(mode != kModeReadonlyVelmora);
        }
        Show(Control(IDC_PRINT_BUTTON), true);
        Move(Control(IDC_PRINT_BUTTON), r.left + 12, r.top + 35, 90, 30);
        if (CWindow* save = Control(IDC_SAVE_BUTTON)) {
            // In the book layout the save button gets a label of its own, converted to the
            // program's ANSI code page like the other texts.
            save->SetWindowText(Utf8ToAnsi("PDF 파일 저장"));
            save->MoveWindow(r.left + 112, r.top + 35, 90, 30);
        }
    }

    // The run that switched to this layout has ended; a close asked for meanwhile goes now.
    m_state.runActive = false;
    if (m_state.closePending) {
        m_state.closePending = false;
        // The close is posted, not made directly, so it runs from the message queue after the
        // layout switch has finished.
        PostMessage(GetHandle(), WM_CLOSE);
    }
}

void CKestrinDlg::OnSize()
{
    const CRect r = GetOuterRectInClient();
    if (CWindow* view = Control(IDC_VIEW_CONTROL)) {
        const CRect rect = view->GetWindowRect();
        // The view keeps its top-left corner and stretches to 12 pixels from the outer right and
        // bottom edges. With r.right = 1388 and the view's left edge at 430, it becomes 946 wide.
        view->MoveWindow(rect.left, rect.top, r.right - 12 - rect.left, r.bottom - 12 - rect.top,
                         RepaintMode::NoRepaint);
        view->Invalidate(EraseMode::NoErase);
    }
    // The tree is resized only while visible, which happens only in the book layout. It changes
    // height only.
    if (CWindow* treeControl = Control(IDC_CHAPTER_TREE); treeControl && treeControl->IsWindowVisible()) {
        const CRect rect = treeControl->GetWindowRect();
        treeControl->MoveWindow(rect.left, rect.top, rect.Width(), r.bottom - 12 - rect.top);
    }
    // The buttons stay anchored to the right edge: save and regenerate outside the book modes,
    // upload in them.
    if (!IsBookMode(m_state.run.launch.mode)) {
        MoveRightEdge(Control(IDC_SAVE_BUTTON), r.right - 12);
        MoveRightEdge(Control(IDC_REGENERATE_BUTTON), r.right - 112);
    } else {
        MoveRightEdge(Control(IDC_UPLOAD_BUTTON), r.right - 12);
    }
}

void CKestrinDlg::OnGetMinMaxInfo(CMinMaxInfo& info)
{
    // Nothing is set in the progress layout, so the system's own limits apply there.
    if (m_state.layoutState == 2)
        info.minTrackSize = kWorkingMinimumSize;
}

void CKestrinDlg::OnPaint()
{
    // Painting is the backend's own: the desktop shows a minimised window by its icon (set
    // at start-up, also the drag icon), so no client area is drawn while minimised.
}
