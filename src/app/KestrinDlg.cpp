#include "app/KestrinDlg.h"

#include "app/LaunchBlock.h"
#include "app/LaunchValues.h"
#include "book/BookDescription.h"
#include "platform/ui/MessageBox.h"
#include "storage/ActionLog.h"
#include "storage/Folders.h"

#include <cstdio>

CKestrinDlg::CKestrinDlg(CMainLoop& loop) : m_loop(loop) {}

bool CKestrinDlg::StartMainWindow()
{
    // Backups last one run: the previous run's are dropped before anything else.
    ClearFolder(GetBackupRoot(), ClearMode::RemoveFolder);
    m_startupComplete = true;
    EnableActionLog();
    SetMessageLogSink([](const std::string& text) { WriteActionLog(text); });

    // FIXME: the chapter tree's image list and the editing controls' set-up belong here once
    // the user-interface layer provides them.

    const LaunchReadOutcome launch = ReadLaunchParameters();
    if (launch.result == LaunchReadResult::Missing) {
        FailStartup("공유메모리를 읽어오지 못했습니다.");
        return true;
    }
    if (launch.result == LaunchReadResult::TooFewFields) {
        char message[160];
        std::snprintf(message, sizeof message,
                      "실행 정보가 올바르지 않습니다. 8개 항목 중 %zu개만 전달되었습니다.", launch.fieldCount);
        FailStartup(message);
        return true;
    }

    const CLaunchValues& values = GetLaunchValues();
    WriteActionLog("실행 정보: clg_no=" + std::to_string(values.clgNo) + " pri_no=" + std::to_string(values.priNo) +
                   " book=" + values.bookCode + " mode=" + values.mode +
                   " version=" + std::to_string(values.updateVersion) + " format_set=" + values.formatSetName);

    // The book code names the book folder, which the upload later removes whole: a code
    // that is not one plain folder name must never reach a path.
    if (!IsSafePathComponent(values.bookCode)) {
        WriteActionLog("사용할 수 없는 교재 코드: [" + values.bookCode + "]");
        FailStartup("교재 코드가 올바르지 않아 스마트북을 만들 수 없습니다.");
        return true;
    }

    m_descriptionPath = LocateBookDescription();
    m_bookFilePresent = FileExists(GetBookFolder("") + "/" + values.bookCode + ".qxb");

    // FIXME: the generation run starts here with the description path once the generation
    // driver exists.
    return true;
}

void CKestrinDlg::FailStartup(const std::string& message)
{
    ShowMessageBox(message, MessageBoxButtons::Ok);
    m_loop.Quit(0);
}

void CKestrinDlg::BringForward()
{
    WriteActionLog("이미 실행 중인 창을 앞으로 가져옵니다.");
}

int CKestrinDlg::RunModal()
{
    m_loop.Post([this] { StartMainWindow(); });
    return m_loop.Run();
}
