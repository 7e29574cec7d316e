#pragma once

// The two clipboards behind Clipboard.h: the desktop's (gtk) and the in-process one.

#include <functional>
#include <memory>
#include <string>

class CClipboardBackend {
public:
    virtual ~CClipboardBackend() = default;
    virtual const char* GetKind() const = 0;
    // Calls changed on the user-interface thread whenever the owner or the content changes.
    virtual void Watch(std::function<void()> changed) = 0;
    // Makes this process the owner, with no content.
    virtual void TakeEmpty() = 0;
    virtual bool IsOwnedHere() = 0;
    virtual std::string GetText() = 0;
    virtual bool SetForeignText(const std::string& utf8Text) = 0;
    // True when a change made here is reported by the backend itself (the desktop's
    // notification); otherwise closing the clipboard after a change reports it.
    virtual bool ReportsOwnChanges() const = 0;
};

std::unique_ptr<CClipboardBackend> MakeInProcessClipboard();
// Null when the gtk backend is not the one in use.
std::unique_ptr<CClipboardBackend> MakeGtkClipboard();
