#include "app/KestrinDlg.h"

#include "storage/ActionLog.h"

// FIXME: the save, save-and-upload and print buttons.
void CKestrinDlg::OnSaveButton()
{
    WriteActionLog("저장 버튼은 아직 지원되지 않습니다.");
}

void CKestrinDlg::OnSaveAndUploadButton()
{
    WriteActionLog("저장 및 업로드 버튼은 아직 지원되지 않습니다.");
}

void CKestrinDlg::OnPrintButton()
{
    WriteActionLog("인쇄 버튼은 아직 지원되지 않습니다.");
}
