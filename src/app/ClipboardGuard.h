#pragma once

// The clipboard guard: blocks copied in the view control never reach the desktop's
// clipboard. A copy writes the selected block into a password-protected clip file
// ("{roaming}/qxs_temp/imsi_temp/imsi_copy.ich", the clip password of the settings) and
// empties the clipboard; a paste inserts that block again, or, when another program has put
// something on the clipboard since, pastes that normally. The main window is a viewer of the
// clipboard to tell its own use of the clipboard from other programs'.

#include "platform/ui/UiTypes.h"

#include <cstdint>
#include <functional>
#include <string>

class CHwpctrl;

// "{roaming}/qxs_temp/imsi_temp" and the files in it.
std::string GetClipScratchFolder();
std::string GetClipFilePath();       // imsi_copy.ich: the clip file
std::string GetClipBlockPath();      // copy.hwp: the block while a copy is made
std::string GetUnpackedBlockPath();  // dump.dat: the block while a paste is made

// The name of the bookmark that marks the end of a pasted block while it goes in.
inline constexpr char kPasteMarkBookmark[] = "__GOTO__";

class CClipboardGuard {
public:
    // Joins the clipboard's viewer chain; the first notice sets the foreign flag.
    void Join(WindowHandle mainWindow);
    // Leaves the chain, naming the next viewer.
    void Leave();

    // WM_DRAWCLIPBOARD: who owns the clipboard now; the notice goes on down the chain.
    void OnDrawClipboard();
    // WM_CHANGECBCHAIN: a viewer leaves; the notice goes on down the chain.
    void OnChangeChain(WindowHandle leaving, WindowHandle next);

    // Empties the clipboard and writes the view's selected block into the clip file.
    void CopyGuarded(CHwpctrl& view);
    // Pastes another program's clipboard content, or inserts the clip file's block at the
    // caret with the caret after it.
    void PasteGuarded(CHwpctrl& view);

    // 1 when the clipboard's owner is not a window of this program (or there is none).
    int32_t GetClipboardForeign() const { return m_clipboardForeign; }
    WindowHandle GetNextViewer() const { return m_nextViewer; }

private:
    WindowHandle m_mainWindow = kNoWindow;
    WindowHandle m_nextViewer = kNoWindow;
    int32_t m_clipboardForeign = 0;
};

// What the keyboard filter does with the guarded chords.
struct CGuardedKeys {
    std::function<void()> copy;
    std::function<void()> paste;
    std::function<void()> cut;
    std::function<void()> save;
};

// The main window's keyboard filter, for every key-down that reaches the window or one of
// its children, with the keys held at that moment: Control with C copies, with V pastes,
// with X cuts (each consumed: true), with S saves and lets the key go on (false). Every
// other message is not the filter's (false).
bool FilterGuardedKeys(const CMessage& message, const CGuardedKeys& keys);
