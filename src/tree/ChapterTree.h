#pragma once

// The chapter tree: one item per chapter entry, the book root on top, small units as groups
// and sections below them. The tree owns the entries of its items; in "create_chapter" mode
// the one entry is kept by the window as its current chapter instead of getting an item.

#include "book/ChapterInfo.h"
#include "platform/ui/TreeView.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

// Tree images: resource icons 130 to 142 in this order, so image index = resource - 130.
inline constexpr int kFirstTreeIconResource = 130;
inline constexpr int kTreeIconCount = 13;
inline constexpr int kSelectedTreeImage = 12;
inline constexpr int kTreeItemHeight = 20;

// The image of an entry's kind; 12 for a kind the tree does not know.
int GetChapterImage(const std::string& kind);

// Tree control 1002 with the entries of its items.
class CChapterTreeCtrl : public CTreeView {
public:
    // Takes the entry; it lives until ClearChapterTree or the control goes.
    CChapterInfo* AdoptEntry(std::unique_ptr<CChapterInfo> entry);
    // Deletes an adopted entry; false when the tree does not hold it.
    bool DeleteEntry(CChapterInfo* entry);
    size_t GetEntryCount() const { return m_entries.size(); }
    static CChapterInfo* GetEntry(const CTreeItem* item);

private:
    std::map<CChapterInfo*, std::unique_ptr<CChapterInfo>> m_entries;
};

// The window state that the tree operations read and write.
struct CChapterTreeState {
    CChapterTreeCtrl* tree = nullptr;
    // The entry the author last selected (or, in "create_chapter" mode, the one chapter).
    CChapterInfo* currentChapter = nullptr;
    // The entry of "create_chapter" mode, which has no tree item; the window deletes it on
    // close.
    std::unique_ptr<CChapterInfo> untreedChapter;
    // The chapter that the edit command opened on its own in the view control; empty while
    // the view shows the book (or nothing).
    std::string viewChapterFileName;
    // Shows a chapter in the view control by its bookmark (the entry's file name).
    std::function<void(const std::string&)> jumpToBookmark;
};

// Makes the image list from the icon files of a resource folder (130.png ... 142.png) and
// sets the item height; the window's start-up calls it.
void SetUpChapterTree(CChapterTreeCtrl& tree, const std::string& iconFolder);

// Inserts a new last child of the parent (top level when none) with the entry's label and
// image, stores the entry as item data, and expands the parent.
CTreeItem* InsertChapterItem(CChapterTreeCtrl& tree, CTreeItem* parent, std::unique_ptr<CChapterInfo> entry);

// Makes an entry (first number 0) and, except in "create_chapter" mode, its item; in that
// mode the entry becomes the current chapter and the result is none.
CTreeItem* AddChapterEntry(CChapterTreeState& state, const std::string& mode, CTreeItem* parent,
                           const std::string& label, const std::string& fileName, const std::string& kind,
                           const std::string& extraText, int32_t secondNumber, int32_t thirdNumber);

// Deletes every entry (depth first from the first top-level item) and every item; returns
// the number of entries.
size_t ClearChapterTree(CChapterTreeCtrl& tree);

// TVN_SELCHANGED: shows the newly selected chapter and makes it current, except for the
// cases that keep everything as it is (no item, the root before any chapter, the current
// entry again, small-unit groups and section answer sheets).
void OnChapterSelectionChanged(CChapterTreeState& state, const CTreeSelectionNotify& notify);

// NM_RCLICK: selects the item under the cursor (or clears the selection on empty space),
// then offers menu 181's "CATEGORY_POPUP" at the cursor, greyed for the book root and the
// answer chapter. The window receives the chosen command.
void OnChapterTreeRightClick(CChapterTreeState& state, CWindow& owner);
