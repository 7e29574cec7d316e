/*
 * Implements the file-transfer dialog that shows an upload's progress. Once initialised it
 * publishes its window through the shared link; after its modal run it marks the link ended. A
 * worker waiting on the link therefore either gets a window to send progress messages to or learns
 * that none will come. The start, file-size, block-sent and done messages drive two bars: one for
 * the current file and one across all files. Close requests are swallowed, so the dialog's keys
 * and close box cannot end it.
 */
#include "publish/WaitDlg.h"

#include "net/HttpClient.h"
#include "storage/ActionLog.h"
#include "storage/CodePage.h"

#include <algorithm>

// The upload operation sends its own message numbers, so they must equal the cases handled below,
// or progress messages would fall through to the default handler.
static_assert(WM_UPLOAD_FILE_SIZE == kUploadFileSizeMessage && WM_UPLOAD_BLOCK_SENT == kUploadBlockSentMessage,
              "the upload operation's messages are the dialog's");

CDialogTemplate MakeWaitDialogTemplate()
{
    CDialogTemplate dialog;
    dialog.resourceId = IDD_WAIT_DIALOG;
    dialog.caption = Utf8ToAnsi("파일 전송 관리자");
    dialog.width = 110;
    dialog.height = 74;
    dialog.fontName = Utf8ToAnsi("굴림");
    dialog.fontPoints = 10;
    // No system menu, so no close box.
    dialog.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME;
    dialog.items = {
        {IDC_FILE_PROGRESS, WindowKind::ProgressBar, "", 13, 53, 84, 7, WS_VISIBLE},
        {IDC_TOTAL_PROGRESS, WindowKind::ProgressBar, "", 13, 63, 84, 7, WS_VISIBLE},
    };
    return dialog;
}

// Gets the percentage by dividing by a hundredth of the size, which avoids multiplying bytesDone
// by 100; for example, a size of 250000 gives a divisor of 2500, and 100000 bytes gives 40. Files
// under 100 bytes have a divisor of 0 and jump from 0 straight to 100 once all bytes are done.
int GetFileBarPosition(int64_t bytesDone, int64_t fileSize)
{
    const int64_t divisor = fileSize / 100;
    if (divisor <= 0)
        return bytesDone >= fileSize ? 100 : 0;
    return static_cast<int>(std::clamp<int64_t>(bytesDone / divisor, 0, 100));
}

CWaitDlg::CWaitDlg(std::string messageText) : CDialog(MakeWaitDialogTemplate()), m_messageText(std::move(messageText))
{
}

CProgressBar* CWaitDlg::Bar(int id) const
{
    return dynamic_cast<CProgressBar*>(GetDlgItem(id));
}

bool CWaitDlg::OnInitDialog()
{
    m_picture.Prepare(GetWaitPictureGif(), m_messageText);
    Invalidate();
    // The window is stored before ready is set, so a waiter that sees ready reads a valid handle;
    // NotifyChange wakes its wait.
    m_link->window.store(GetHandle());
    m_link->ready.store(1);
    m_link->NotifyChange();
    return true;
}

int CWaitDlg::RunModal()
{
    const int result = DoModal();
    // Set after DoModal returns, so a worker that never saw ready stops waiting and uploads
    // without the dialog.
    m_link->ended.store(true);
    m_link->NotifyChange();
    return result;
}

// Escape and Enter, and the close request that the close box, Alt+F4 or the window manager
// send: the transfer cannot be abandoned half way from the dialog.
bool CWaitDlg::IsCloseRequest(uint32_t message, MessageParam wParam) const
{
    if (message == WM_CLOSE)
        return true;
    return (message == WM_KEYDOWN || message == WM_KEYUP) && (wParam == VK_ESCAPE || wParam == VK_RETURN);
}

MessageResult CWaitDlg::WindowProc(uint32_t message, MessageParam wParam, MessageData lParam)
{
    if (IsCloseRequest(message, wParam))
        return 0;
    switch (message) {
    case WM_PAINT: {
        const CRect window = GetWindowRect();
        m_picture.Paint(reinterpret_cast<cairo_t*>(lParam), window.Width(), window.Height());
        return 0;
    }
    case WM_UPLOAD_START:
        OnUploadStart(wParam);
        return 0;
    case WM_UPLOAD_FILE_SIZE:
        OnFileSize(wParam);
        return 0;
    case WM_UPLOAD_BLOCK_SENT:
        OnBlockSent(wParam);
        return 0;
    case WM_UPLOAD_DONE:
        OnUploadDone(wParam);
        return 0;
    default:
        return CDialog::WindowProc(message, wParam, lParam);
    }
}

void CWaitDlg::OnUploadStart(MessageParam fileTotal)
{
    m_fileTotal = static_cast<int32_t>(fileTotal);
    m_fileNumber = 1;
    // A transfer announced with no files counts as one, rather than dividing by zero.
    const int32_t total = std::max(m_fileTotal, 1);
    if (CProgressBar* bar = Bar(IDC_TOTAL_PROGRESS)) {
        bar->SetRange(0, 100);
        // The total bar starts at the first file's share; with three files it starts at 33.
        bar->SetPos(100 / total);
    }
    WriteActionLog(Utf8ToAnsi("파일 전송 시작: 파일 ") + std::to_string(m_fileTotal) + Utf8ToAnsi("개"));
}

void CWaitDlg::OnFileSize(MessageParam fileSize)
{
    m_fileSize = static_cast<int64_t>(fileSize);
    m_bytesDone = 0;
    if (CProgressBar* bar = Bar(IDC_FILE_PROGRESS)) {
        bar->SetRange(0, 100);
        bar->SetPos(0);
    }
    WriteActionLog(Utf8ToAnsi("파일 전송: ") + std::to_string(m_fileNumber) + Utf8ToAnsi("번째 파일 ") + std::to_string(m_fileSize) +
                   Utf8ToAnsi("바이트"));
}

void CWaitDlg::OnBlockSent(MessageParam bytes)
{
    m_bytesDone += static_cast<int64_t>(bytes);
    const int position = GetFileBarPosition(m_bytesDone, m_fileSize);
    if (CProgressBar* bar = Bar(IDC_FILE_PROGRESS)) {
        // One log line per step of the bar, not per block.
        if (bar->GetPos() != position)
            WriteActionLog(Utf8ToAnsi("파일 전송: ") + std::to_string(position) + "%");
        bar->SetPos(position);
    }
    if (m_bytesDone < m_fileSize)
        return;
    // A file counts as finished once its bytes reach its announced size, and the min keeps the
    // total bar at 100 once the count runs past the total.
    ++m_fileNumber;
    if (m_fileTotal <= 0)
        m_fileTotal = 1;
    if (CProgressBar* bar = Bar(IDC_TOTAL_PROGRESS))
        bar->SetPos(std::min(m_fileNumber * 100 / m_fileTotal, 100));
}

void CWaitDlg::OnUploadDone(MessageParam result)
{
    WriteActionLog(Utf8ToAnsi("파일 전송 끝: ") + std::to_string(result));
    // The worker's result becomes the value RunModal returns.
    EndDialog(static_cast<int>(result));
}
