#pragma once

// The file-transfer dialog (resource 206, "파일 전송 관리자"): a picture with the message
// text, a bar for the file being sent (201) and a bar for the whole transfer (202). It is
// driven by four messages from the upload worker and the upload operation and cannot be
// closed by the author; it ends only with the result that the worker posts.

#include "publish/WaitPicture.h"

#include "platform/ui/Dialog.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

inline constexpr int IDD_WAIT_DIALOG = 206;
inline constexpr int IDC_FILE_PROGRESS = 201;
inline constexpr int IDC_TOTAL_PROGRESS = 202;

// wParam: the number of files of the transfer.
inline constexpr uint32_t WM_UPLOAD_START = 2035;
// wParam: the size of the next file in bytes (the upload operation sends it).
inline constexpr uint32_t WM_UPLOAD_FILE_SIZE = 2036;
// wParam: the bytes of the block just sent (the upload operation sends it).
inline constexpr uint32_t WM_UPLOAD_BLOCK_SENT = 2037;
// wParam: the result, which the modal run returns.
inline constexpr uint32_t WM_UPLOAD_DONE = 2038;

inline constexpr int kUploadSucceeded = 1000;
inline constexpr int kUploadFailed = 1001;

// The dialog's layout in dialog units.
CDialogTemplate MakeWaitDialogTemplate();

// Position of the file bar after bytesDone of fileSize bytes: whole percent, at most 100. A
// file under 100 bytes shows 0 until it is done, then 100.
int GetFileBarPosition(int64_t bytesDone, int64_t fileSize);

// What the upload worker waits for, shared so that a worker that outlives the dialog never
// reads freed memory: the ready flag, set to 1 once at the end of the dialog's initialisation,
// with the dialog's window, and the end of the dialog's modal run (a dialog that could not
// be made is never ready). Every change of the two is counted in `changes`, which wakes a
// waiting worker.
struct CWaitDlgLink {
    std::atomic<int32_t> ready{0};
    std::atomic<WindowHandle> window{kNoWindow};
    std::atomic<bool> ended{false};
    std::atomic<uint32_t> changes{0};

    void NotifyChange()
    {
        changes.fetch_add(1);
        changes.notify_all();
    }
};

class CWaitDlg : public CDialog {
public:
    explicit CWaitDlg(std::string messageText);

    // Runs the dialog until the result arrives; marks the link ended when it returns.
    int RunModal();
    std::shared_ptr<CWaitDlgLink> GetLink() const { return m_link; }

    const CWaitPicture& GetPicture() const { return m_picture; }
    int GetFileNumber() const { return m_fileNumber; }

protected:
    bool OnInitDialog() override;
    MessageResult WindowProc(uint32_t message, MessageParam wParam, MessageData lParam) override;

private:
    void OnUploadStart(MessageParam fileTotal);
    void OnFileSize(MessageParam fileSize);
    void OnBlockSent(MessageParam bytes);
    void OnUploadDone(MessageParam result);
    bool IsCloseRequest(uint32_t message, MessageParam wParam) const;
    CProgressBar* Bar(int id) const;

    std::string m_messageText;
    int64_t m_bytesDone = 0;
    int64_t m_fileSize = 0;
    int32_t m_fileNumber = 0;
    int32_t m_fileTotal = 0;
    std::shared_ptr<CWaitDlgLink> m_link = std::make_shared<CWaitDlgLink>();
    CWaitPicture m_picture;
};
