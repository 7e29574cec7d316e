/*
 * An about box built from an in-code template, which shows the program icon when it opens.
 */
#include "converter/AboutDlg.h"

#include "converter/TessalyResources.h"

CAboutDlg::CAboutDlg() : CDialog(MakeAboutDialogTemplate())
{
}

bool CAboutDlg::OnInitDialog()
{
    SetIconPath(GetTessalyIconPath());
    return true;
}

MessageResult CAboutDlg::WindowProc(uint32_t message, MessageParam wParam, MessageData lParam)
{
    // OK and Cancel each end the dialog with their own command id.
    if (message == WM_COMMAND && (CommandId(wParam) == IDOK || CommandId(wParam) == IDCANCEL)) {
        EndDialog(CommandId(wParam));
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
