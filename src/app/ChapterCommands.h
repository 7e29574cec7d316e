#pragma once

// The author's commands on the current chapter: edit it on its own in the view control,
// write the view back as that chapter, regenerate it, and the status line that says what the
// current chapter is and whether it may be edited. Everything runs on the user-interface
// thread.

#include "generate/GenerationState.h"

#include <string>

class CHwpctrl;
struct CChapterStoreTarget;

// The status text of a kind in a mode: the read-only text for every kind in
// "readonly_velmora", the kind's own text otherwise (empty for a kind without one).
std::string GetChapterStatusText(const std::string& mode, const std::string& kind);

// Writes the status text of the kind into text 1004.
void ShowChapterStatus(CMainWindowState& state, const std::string& kind);

// What the view holds: in the book modes the chapter the edit command opened, or the whole
// book (empty name), which the author may read but not change; in the single-chapter modes
// the chapter, always editable. The view may be null (no window).
void SetViewContent(CMainWindowState& state, CHwpctrl* view, const std::string& chapterFileName);

// The chapter whose document the view holds (none while it shows the book).
CChapterInfo* GetViewChapter(CMainWindowState& state);

// Opens the current chapter's packed file on its own in the view control, after showing its
// status; the view keeps what it shows when there is no packed file. Unsaved edits of the
// chapter the view holds are offered for saving first, and a cancel leaves everything.
void EditCurrentChapter(CMainWindowState& state, CChapterStoreTarget& store);

// When the current chapter is a chapter (not the book root or the answer chapter) and the
// view holds unsaved changes to it, asks whether to save and writes the view back as the
// chapter, which the view then shows as stored. When the changes are not the current
// chapter's (it was not opened with the edit command), says so in a message box.
void SaveCurrentChapter(CMainWindowState& state, CHwpctrl& view);

// Before the view's chapter is replaced or the window closes: when the view holds a chapter
// with unsaved changes, asks whether to save them (Yes saves, No drops them). Cancelled when
// the author cancels, or when the changes could not be stored.
enum class UnsavedEdits { Settled, Cancelled };
UnsavedEdits OfferToSaveViewChapter(CMainWindowState& state, CHwpctrl& view);

// The menu's command keeps a backup of the chapter, also drops the book's answer chapter
// when a section's answer sheet is regenerated, and has the whole book joined again; the
// button (single-chapter modes) does none of these.
enum class RegenerateCommand { Menu, Button };

// After the author agrees: deletes the current chapter's packed file, empties the tree and
// the run's lists, switches to the progress layout and starts a run, which builds that
// chapter again and reopens every other one.
void RegenerateCurrentChapter(CMainWindowState& state, RegenerateCommand command);
