#include "app/KestrinDlg.h"

#include "storage/ActionLog.h"

void CKestrinDlg::SaveCurrentChapter()
{
    // FIXME: saving the current chapter through the chapter store.
    WriteActionLog("챕터 저장은 아직 지원되지 않습니다.");
}
