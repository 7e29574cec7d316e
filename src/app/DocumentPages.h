#pragma once

// The view control's pages in the main window: the control's document, laid out once and
// drawn page by page into the control host, and the author's editing in the view passed
// on to the control. After an edit the pages beyond those shown are laid out while the
// view is idle (SettlePages).

#include "platform/hwpctrl/HwpView.h"
#include "platform/ui/PageEditor.h"
#include "platform/ui/Window.h"

class CHwpctrl;

class CDocumentPages : public CPageSource, public CPageEditor {
public:
    explicit CDocumentPages(CHwpctrl& control);

    int GetPageCount() override;
    CSize GetPageSize(int page) override;
    bool SettlePages() override;
    void DrawPage(int page, void* cairoContext) override;
    int GetFocusPage() override;

    bool PressKey(EditorKey key, CEditorModifiers modifiers) override;
    bool PressShortcut(char key, CEditorModifiers modifiers) override;
    void TypeText(const std::string& utf8) override;
    void PressPointer(int page, double x, double y, EditorPointer pointer) override;
    void DragPointer(int page, double x, double y) override;
    std::optional<CEditorBox> GetCaretBox() override;
    std::vector<CEditorBox> GetSelectionBoxes(int page) override;
    double GetZoom() override;
    void SetShownZoom(double factor) override;
    std::vector<CEditorTool> GetToolCommands() override;
    void RunToolCommand(const std::string& command) override;

private:
    CHwpctrl& m_control;
    CHwpView m_view;
};
