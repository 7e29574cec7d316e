#include "publish/Upload.h"

#include "book/Json.h"
#include "net/ServiceRequests.h"
#include "platform/text/Text.h"
#include "publish/WaitDlg.h"
#include "storage/ActionLog.h"
#include "storage/CodePage.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

std::string& UploadState()
{
    static std::string state = "none";
    return state;
}

// The dialog as the upload operation sees it: every progress message is sent, so the
// worker waits while the dialog moves a bar.
class CDialogProgress : public IProgressWindow {
public:
    explicit CDialogProgress(WindowHandle window) : m_window(window) {}
    intptr_t SendProgressMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override
    {
        return SendMessage(m_window, message, wParam, lParam);
    }

private:
    WindowHandle m_window;
};

bool IsSuccessAnswer(const std::string& answer)
{
    const std::unique_ptr<JsonValue> value = ParseJson(AnsiToUtf16(answer));
    return value && value->kind == JsonKind::Object && GetTextValue(value->object, "result") == "OK";
}

// Waits until the dialog is ready (or has ended without ever being ready) and gives its
// window, or none.
WindowHandle WaitForDialog(const CWaitDlgLink& link)
{
    for (;;) {
        // A change after this count was read makes the wait below return at once.
        const uint32_t seen = link.changes.load();
        if (link.ready.load() != 0 || link.ended.load())
            break;
        link.changes.wait(seen);
    }
    return link.ready.load() ? link.window.load() : kNoWindow;
}

int RunUpload(const CUploadJob& job, WindowHandle dialog)
{
    CDialogProgress progress(dialog);
    if (dialog != kNoWindow)
        SendMessage(dialog, WM_UPLOAD_START, 1, 0);
    const std::string answer = UploadBookBundle(dialog != kNoWindow ? &progress : nullptr, job.bookCode, job.clgNo,
                                                job.priNo, job.pageCount, job.updateVersion, job.bundlePath);
    if (answer.empty() || !IsSuccessAnswer(answer))
        return kUploadFailed;
    std::error_code ignored;
    std::filesystem::remove(job.bundlePath, ignored);
    return kUploadSucceeded;
}

} // namespace

int UploadWorker(std::unique_ptr<CUploadJob> job)
{
    const CUploadJob values = *job;
    job.reset();
    WindowHandle dialog = kNoWindow;
    int result = kUploadFailed;
    try {
        if (values.progressWindow)
            dialog = WaitForDialog(*values.progressWindow);
        result = RunUpload(values, dialog);
    } catch (...) {
        result = kUploadFailed;
    }
    if (dialog != kNoWindow)
        PostMessage(dialog, WM_UPLOAD_DONE, static_cast<MessageParam>(result), 0);
    return result;
}

bool StartUpload(const std::string& bundlePath, uint32_t pageCount, const CUploadIdentity& identity)
{
    CWaitDlg dialog(Utf8ToAnsi(kUploadMessageText));
    auto job = std::make_unique<CUploadJob>();
    job->bundlePath = bundlePath;
    job->clgNo = identity.clgNo;
    job->priNo = identity.priNo;
    job->bookCode = identity.bookCode;
    job->pageCount = pageCount;
    job->updateVersion = identity.updateVersion;
    job->progressWindow = dialog.GetLink();
    std::thread worker(UploadWorker, std::move(job));
    UploadState() = "running";
    const int result = dialog.RunModal();
    // A run ended by a quit leaves the worker to finish on its own: it only sends to a
    // window that is gone by then. Otherwise the worker has posted its result and ends now.
    if (dialog.IsQuitEnded())
        worker.detach();
    else
        worker.join();
    WriteActionLog(Utf8ToAnsi("업로드 결과: ") + std::to_string(result));
    UploadState() = std::to_string(result);
    return result == kUploadSucceeded;
}

bool IsUploadRunning()
{
    return UploadState() == "running";
}

std::string DescribeUploadState()
{
    return UploadState();
}
