/*
 * Puts the owner, a default caption and a default extension on the backend's message boxes and
 * file dialogs. It also holds the process-wide log sink and the headless answerers behind one
 * mutex. The getters hand out copies, so callers can run them without holding the lock.
 */
#include "platform/ui/Dialogs.h"

#include "platform/ui/UiBackend.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_mutex;
std::function<void(const std::string&)> g_logSink;
MessageBoxAnswerer g_messageBoxAnswerer;
FileDialogAnswerer g_fileDialogAnswerer;

} // namespace

MessageBoxAnswer ShowMessageBox(const std::string& text, MessageBoxButtons buttons, MessageBoxIcon icon,
                                const std::string& caption)
{
    CWindow* owner = GetActiveTopLevel();
    CMessageBoxRequest request{text, caption, buttons, icon};
    // An explicit caption wins; with no active top-level window the caption stays empty.
    if (request.caption.empty() && owner)
        request.caption = owner->GetWindowText();
    const MessageBoxAnswer answer = GetUiBackend().RunMessageBox(owner, request);
    // An answer of Ok to a Yes, No and Cancel box stands for its first button, Yes.
    if (buttons == MessageBoxButtons::YesNoCancel && answer == MessageBoxAnswer::Ok)
        return MessageBoxAnswer::Yes;
    return answer;
}

std::optional<std::string> ShowFileDialog(const CFileDialogRequest& request)
{
    std::optional<std::string> path = GetUiBackend().RunFileDialog(GetActiveTopLevel(), request);
    // A name chosen for saving without an extension gets the default one.
    if (path && request.kind == FileDialogKind::Save && !request.defaultExtension.empty()) {
        // Only the last path component is checked for a dot: "/tmp/a.b/report" with extension
        // "pdf" becomes "/tmp/a.b/report.pdf", while "report.tar" is left alone.
        const size_t nameStart = path->rfind('/') == std::string::npos ? 0 : path->rfind('/') + 1;
        if (path->find('.', nameStart) == std::string::npos)
            *path += "." + request.defaultExtension;
    }
    return path;
}

void SetMessageLogSink(std::function<void(const std::string&)> sink)
{
    std::lock_guard lock(g_mutex);
    g_logSink = std::move(sink);
}

void WriteUiLog(const std::string& line)
{
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard lock(g_mutex);
        // The sink is copied and called outside the lock, so a sink may itself call
        // SetMessageLogSink or log again without deadlocking on the non-recursive mutex.
        sink = g_logSink;
    }
    if (sink)
        sink(line);
    // stderr gets every line, whether or not a sink is set.
    std::fprintf(stderr, "%s\n", line.c_str());
}

void LogMessageBoxText(const std::string& text)
{
    WriteUiLog("[message] " + text);
}

void SetMessageBoxAnswerer(MessageBoxAnswerer answerer)
{
    std::lock_guard lock(g_mutex);
    g_messageBoxAnswerer = std::move(answerer);
}

void SetFileDialogAnswerer(FileDialogAnswerer answerer)
{
    std::lock_guard lock(g_mutex);
    g_fileDialogAnswerer = std::move(answerer);
}

MessageBoxAnswerer GetMessageBoxAnswerer()
{
    std::lock_guard lock(g_mutex);
    return g_messageBoxAnswerer;
}

FileDialogAnswerer GetFileDialogAnswerer()
{
    std::lock_guard lock(g_mutex);
    return g_fileDialogAnswerer;
}
