#pragma once

// The main dialog (102). Started with the host's launch block it converts the document the
// block names while its window stays hidden, and quits (batch mode); without the block it
// is a small manual dialog with an open and a convert button.

#include "converter/ConvertFirstPage.h"
#include "converter/TessalyPages.h"
#include "platform/hwpctrl/Hwpctrl.h"
#include "platform/ui/Dialog.h"

class CTessalyDlg : public CDialog {
public:
    CTessalyDlg();

    // 0 in batch mode (the window never shows), 1 in manual mode.
    int GetShowFlag() const { return m_showFlag; }
    CHwpctrl& GetControl() { return m_control; }

protected:
    bool OnInitDialog() override;
    MessageResult WindowProc(uint32_t message, MessageParam wParam, MessageData lParam) override;

private:
    void SetUpControl();
    void RunBatch(const std::string& documentPath);
    void OnOpenButton();
    void OnConvertButton();
    void OnSysCommand(MessageParam command);
    void OnWindowPosChanging(CWindowPos& position) const;
    void OpenInControl(const std::string& path);

    CHwpctrl m_control;
    CTessalyPages m_pages{m_control};
    int m_showFlag = 1;
    DocumentInControl m_document = DocumentInControl::None;
};
