#pragma once

// The clipboard and its viewer chain. With the gtk backend this is the desktop's clipboard
// (the CLIPBOARD selection), watched through its owner-change signal; with the headless
// backend an in-process clipboard that tests and automation scripts can hand to "another
// program". Both keep the semantics the program relies on:
// - Emptying the clipboard makes the window that opened it the owner, with no content.
// - The owner is one of this process's windows, or none when another program (or nobody)
//   owns the clipboard.
// - Viewers form a chain: the newest viewer is told first (WM_DRAWCLIPBOARD) whenever the
//   clipboard's owner or content changes, and passes the notice on to the next viewer it
//   was given when it joined. A viewer that leaves has WM_CHANGECBCHAIN sent down the chain.
// Every call belongs on the user-interface thread.

#include "platform/ui/UiTypes.h"

#include <string>

// wParam and lParam 0.
inline constexpr uint32_t WM_DRAWCLIPBOARD = 0x0308;
// wParam the window that leaves the chain, lParam (a WindowHandle) the window after it.
inline constexpr uint32_t WM_CHANGECBCHAIN = 0x030D;

// Puts the window at the head of the viewer chain and sends it one WM_DRAWCLIPBOARD, so it
// learns the current owner. The result is the window that was the head before (the window's
// next viewer), or kNoWindow.
WindowHandle SetClipboardViewer(WindowHandle viewer);
// Takes the window out of the chain; the windows before it hear of it through
// WM_CHANGECBCHAIN. False when the chain is empty.
bool ChangeClipboardChain(WindowHandle leaving, WindowHandle next);

// Opens the clipboard for a window; false while it is open for another one.
bool OpenClipboard(WindowHandle window);
// Only while open: removes the content and makes the opening window the owner.
bool EmptyClipboard();
bool CloseClipboard();

// The window of this process that owns the clipboard, or kNoWindow when another program or
// nobody does.
WindowHandle GetClipboardOwner();

// The clipboard's text as UTF-8; empty when it holds none.
std::string GetClipboardText();

// Only the in-process clipboard: another program puts text on the clipboard (it becomes the
// owner) and the viewers are told. False with the desktop's clipboard.
bool SetForeignClipboardText(const std::string& utf8Text);

// "gtk" or "in-process".
const char* GetClipboardKind();
