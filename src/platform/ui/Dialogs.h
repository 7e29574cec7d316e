#pragma once

// Modal message boxes and the file-open and file-save dialogs. Each runs a modal loop that
// keeps handling sent and posted messages until it is answered.
//
// In the headless backend every message box text goes to the message log sink (the
// action log) and to stderr; boxes and file dialogs are answered by the installed answerer
// (the automation script), polled while the modal loop runs. Without an answerer a message
// box is answered with its first button and a file dialog is cancelled.
//
// Every box and dialog is modal to its owner (the active top-level window): the owner takes
// no input until it is answered.

#include <functional>
#include <optional>
#include <string>
#include <vector>

class CWindow;

enum class MessageBoxButtons { Ok, OkCancel, YesNoCancel };
enum class MessageBoxIcon { None, Information, Warning, Error, Question };
// A box with Yes, No and Cancel answers Yes, No or Cancel; an answerer's Ok stands for its
// first button, Yes.
enum class MessageBoxAnswer { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

struct CMessageBoxRequest {
    std::string text;
    std::string caption;
    MessageBoxButtons buttons = MessageBoxButtons::Ok;
    MessageBoxIcon icon = MessageBoxIcon::None;
};

// Over the active top-level window; the caption defaults to that window's caption.
MessageBoxAnswer ShowMessageBox(const std::string& text, MessageBoxButtons buttons = MessageBoxButtons::Ok,
                                MessageBoxIcon icon = MessageBoxIcon::None, const std::string& caption = "");

enum class FileDialogKind { Open, Save };
// Whether a save dialog asks before an existing file of the chosen name is replaced.
enum class OverwritePrompt { Ask, None };

struct CFileDialogFilter {
    std::string name;    // "PDF 파일 (*.pdf)"
    std::string pattern; // "*.pdf"
};

struct CFileDialogRequest {
    FileDialogKind kind = FileDialogKind::Save;
    std::string title;
    std::string initialFolder;
    std::string initialName;
    std::string defaultExtension; // added to a chosen name without one, "pdf"
    std::vector<CFileDialogFilter> filters;
    OverwritePrompt overwritePrompt = OverwritePrompt::Ask;
};

// The chosen path, or nothing when the dialog was cancelled.
std::optional<std::string> ShowFileDialog(const CFileDialogRequest& request);

// The backend's own top-level window behind a window (a GtkWindow* with the gtk backend,
// null headless), for a dialog of another library that must be modal to it (printing).
void* GetNativeTopLevel(const CWindow& window);

// Where every message box text ("[message] " and the text) and every automation report
// goes, besides stderr: the program's action log.
void SetMessageLogSink(std::function<void(const std::string&)> sink);
void LogMessageBoxText(const std::string& text);
void WriteUiLog(const std::string& line);

// Headless answerers, polled while the box or dialog is open; nothing means "not yet".
using MessageBoxAnswerer = std::function<std::optional<MessageBoxAnswer>(const CMessageBoxRequest&)>;
// The outer optional is "answered yet", the inner one the path or a cancel.
using FileDialogAnswerer = std::function<std::optional<std::optional<std::string>>(const CFileDialogRequest&)>;
void SetMessageBoxAnswerer(MessageBoxAnswerer answerer);
void SetFileDialogAnswerer(FileDialogAnswerer answerer);
MessageBoxAnswerer GetMessageBoxAnswerer();
FileDialogAnswerer GetFileDialogAnswerer();
