#pragma once

// The book upload: the upload worker sends the bundle to the web service while the
// file-transfer dialog shows its progress on the user-interface thread.

#include <cstdint>
#include <memory>
#include <string>

// The message text of the file-transfer dialog during an upload.
inline constexpr const char* kUploadMessageText = "스마트북 파일을 업로드 중입니다..";

struct CWaitDlgLink;

// What the worker needs; handed to it whole and owned by it from then on.
struct CUploadJob {
    std::string bundlePath;
    uint32_t clgNo = 0;
    uint32_t priNo = 0;
    std::string bookCode;
    uint32_t pageCount = 0;
    int32_t updateVersion = 0;
    // The file-transfer dialog; none means no progress is shown.
    std::shared_ptr<CWaitDlgLink> progressWindow;
};

// The worker thread's function: waits for the dialog, sends the bundle, and posts the
// result (1000 or 1001) to the dialog, which it also returns. Only an answer that is a JSON
// object with "result" "OK" succeeds; the bundle is then deleted. Any other answer, also one
// that is not JSON at all, fails and keeps the bundle for another attempt.
int UploadWorker(std::unique_ptr<CUploadJob> job);

// The launch values the job takes besides the bundle and the page count.
struct CUploadIdentity {
    uint32_t clgNo = 0;
    uint32_t priNo = 0;
    std::string bookCode;
    int32_t updateVersion = 0;
};

// Runs the file-transfer dialog modally while the worker uploads the bundle; true when the
// dialog ended with 1000.
bool StartUpload(const std::string& bundlePath, uint32_t pageCount, const CUploadIdentity& identity);

// True while the file-transfer dialog of an upload is up. The main window's commands still
// arrive through the dialog's loop; a second upload then must not rebuild the bundle that
// is being sent.
bool IsUploadRunning();

// What the program's uploads have come to, for automation scripts: "none" before the first,
// "running" while the file-transfer dialog is up, then the last result, "1000" or "1001".
// User-interface thread only.
std::string DescribeUploadState();
