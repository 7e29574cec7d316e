#pragma once

// What the dialog's control host shows: the pages of the document open in the control.

#include "platform/ui/Window.h"

class CHwpctrl;

class CTessalyPages : public CPageSource {
public:
    explicit CTessalyPages(CHwpctrl& control) : m_control(control) {}

    int GetPageCount() override;
    CSize GetPageSize(int page) override;
    void DrawPage(int page, void* cairoContext) override;
    // The converter shows its document from the top.
    int GetFocusPage() override { return -1; }

private:
    CHwpctrl& m_control;
};
