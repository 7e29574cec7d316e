#pragma once

// The short, fixed sequences of control operations that every builder, the book assembly,
// the chapter tree, chapter saving and the clipboard guard use to edit documents, so that
// they all produce the same document structures. Each acts on the control it is given and
// assumes the caret is where the caller put it. None of them tests what the control's
// operations return; only GoToField's answer ends CollectHiddenAreas.
//
// Texts and paths are narrow text in the ANSI code page.

#include "platform/hwpctrl/Hwpctrl.h"

#include <string>

// The options text of every OpenDocument and InsertDocument call.
inline constexpr char kDocumentOptions[] = "suspendpassword:true;forceopen:true;lock:false";
// The format that chapter documents are saved in.
inline constexpr char kDocumentFormat[] = "HWP";

// `keep` of InsertHwpFile: 1 keeps the inserted file's sections and shapes (the book
// assembly appending chapters), 0 lets it adopt the host's (every other caller).
inline constexpr int kInsertKeepFileShapes = 1;
inline constexpr int kInsertAdoptHostShapes = 0;

// Inserts the text at the caret; "\r\n" starts a new paragraph, "\t" is a tab.
void PutText(const std::string& text, CHwpctrl& control);

// Inserts a whole document file at the caret.
void InsertHwpFile(const std::string& path, int keep, CHwpctrl& control);

// Places an image file (a path or an address) at the caret as a picture of width x height
// (millimetres) and writes its placement items.
void PlaceFloatingPicture(const std::string& path, int width, int height, CHwpctrl& control);

// Runs "BreakLine" count times (nothing for 0 or less).
void AddLineBreaks(int count, CHwpctrl& control);

// The texts of the fields "HIDDEN_AREA{{0}}", "HIDDEN_AREA{{1}}", ... up to the first that
// is missing, each without its "s" and "S" letters, joined with ",". Empty when the first
// is missing. The caret is left in the last field found.
std::string CollectHiddenAreas(CHwpctrl& control);

// Inserts a bookmark called `name` at the caret.
void AddBookmark(const std::string& name, CHwpctrl& control);

// Moves the caret to the bookmark, brings it into view and goes to the start of its page.
// Without such a bookmark the caret still goes to the start of the page it is on.
void JumpToBookmark(const std::string& name, CHwpctrl& control);
