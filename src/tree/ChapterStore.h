#pragma once

// Moving a chapter between its packed file in the book folder ("{book folder}/{name}.qxe")
// and an editing control: storing a chapter a builder has just made, storing a section's
// answer chapter, reopening a stored chapter, and writing the view control's document back.
// Everything runs on the user-interface thread, which owns both controls.

#include <functional>
#include <list>
#include <string>

class CHwpctrl;
struct CRunValues;

// What the store works on besides the control it is handed: the run's values (its mode and
// book folder), the main window's two controls, the way to show the view control, and the
// list of chapters stored or reopened in this run.
struct CChapterStoreTarget {
    const CRunValues* run = nullptr;
    CHwpctrl* workControl = nullptr;
    CHwpctrl* viewControl = nullptr;
    std::function<void()> showViewControl; // may be empty (no window)
    std::list<std::string>* storedChapters = nullptr;
};

// "{book folder}/{name}.hwp".
std::string GetChapterDocumentPath(const std::string& bookFolder, const std::string& fileName);

// Adds the file name at the end of the list unless it is already there.
void AddStoredChapter(std::list<std::string>& storedChapters, const std::string& fileName);

// Saves the control's document as the chapter and packs it (recording it as stored), or, in
// the mode "create_chapter", shows it in the view control instead of packing it. A failed
// save is logged. The control is reset in every case.
void StoreChapter(CChapterStoreTarget& target, const std::string& fileName, CHwpctrl& control);

// Saves and packs the control's document as "{sectionFileName}_answer"; the stored-chapter
// list is not changed.
void StoreAnswerChapter(CChapterStoreTarget& target, const std::string& sectionFileName, CHwpctrl& control);

// Opens a packed chapter again: in the work control (recorded as stored) in the book modes,
// in the view control otherwise. Nothing happens when the packed file is missing or does not
// unpack. The extra text is accepted and not used. True when the chapter was opened.
bool OpenExistingChapter(CChapterStoreTarget& target, const std::string& fileName, const std::string& mode,
                         const std::string& extraText);

// Writes the control's document back as the chapter of the book folder: the packed file is
// replaced only once the new document has been written. Returns the document path, or the
// empty text when the save failed (logged; the control keeps its document).
std::string StoreViewChapter(const std::string& bookFolder, const std::string& fileName, CHwpctrl& control);
