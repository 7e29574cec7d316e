#pragma once

// The about box (dialog 100), opened from the window menu.

#include "platform/ui/Dialog.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();

protected:
    bool OnInitDialog() override;
    MessageResult WindowProc(uint32_t message, MessageParam wParam, MessageData lParam) override;
};
