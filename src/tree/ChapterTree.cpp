/*
 * Keeps the chapter tree's items and the chapter entries in step. Each item's data is a raw
 * pointer to an entry owned by the control's map, so AdoptEntry comes before SetItemData. For the
 * same reason, ClearChapterTree collects the pointers before the items go. InsertChapterItem and
 * AddChapterEntry build the tree. The two handlers turn selection changes and right clicks into a
 * new current chapter with a bookmark jump, or into the category popup.
 */
#include "tree/ChapterTree.h"

#include "book/BookKinds.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Menu.h"

#include <cstring>
#include <vector>

namespace {

constexpr int kCategoryMenuResource = 181;

struct CKindImage {
    const char* kind;
    int image;
};

// Looked up by exact kind text, first match first; small units share image 5 with unit tests, and
// answers share image 6 with answer sheets.
constexpr CKindImage kKindImages[] = {
    {kKindBookRoot, 0},       {kKindCover, 1},          {kKindIndex, 2},          {kKindInside, 3},
    {kKindUnit, 4},           {kKindSmallUnit, 5},      {kKindUnitTest, 5},       {kKindAnswer, 6},
    {kKindAnswerSheet, 6},    {kKindMemo, 7},           {kKindConceptSection, 8}, {kKindExamSection, 9},
    {kKindTestSection, 10},   {kKindMemoSection, 11},
};

// Visits each sibling and then its children, collecting in pre-order; an item without data is
// skipped, but its children are still visited.
void CollectEntries(const CTreeView& tree, const CTreeItem* item, std::vector<CChapterInfo*>& entries)
{
    for (; item; item = tree.GetNextSiblingItem(item)) {
        if (CChapterInfo* entry = CChapterTreeCtrl::GetEntry(item))
            entries.push_back(entry);
        CollectEntries(tree, tree.GetChildItem(item), entries);
    }
}

} // namespace

int GetChapterImage(const std::string& kind)
{
    for (const CKindImage& entry : kKindImages) {
        if (kind == entry.kind)
            return entry.image;
    }
    return kSelectedTreeImage;
}

CChapterInfo* CChapterTreeCtrl::AdoptEntry(std::unique_ptr<CChapterInfo> entry)
{
    CChapterInfo* raw = entry.get();
    // Keyed by the entry's own address, the same value the item data carries, so DeleteEntry can
    // find an entry from an item's pointer.
    m_entries[raw] = std::move(entry);
    return raw;
}

bool CChapterTreeCtrl::DeleteEntry(CChapterInfo* entry)
{
    // Erasing destroys the entry, so any item whose data holds this pointer must not be read
    // afterwards.
    return m_entries.erase(entry) != 0;
}

CChapterInfo* CChapterTreeCtrl::GetEntry(const CTreeItem* item)
{
    // The data is the pointer stored by InsertChapterItem; an item whose data is 0 gives null.
    return item ? reinterpret_cast<CChapterInfo*>(item->GetData()) : nullptr;
}

void SetUpChapterTree(CChapterTreeCtrl& tree, const std::string& iconFolder)
{
    tree.SetItemHeight(kTreeItemHeight);
    CImageList images = CImageList::Create(16, 16, 24, 8, 2);
    images.SetBackgroundColour(0xFFFFFF);
    // Loads 130.png through 142.png in order, 13 images, which keeps image index = resource - 130.
    for (int resource = kFirstTreeIconResource; resource < kFirstTreeIconResource + kTreeIconCount; ++resource)
        images.Add(iconFolder + "/" + std::to_string(resource) + ".png");
    tree.SetImageList(std::move(images));
}

CTreeItem* InsertChapterItem(CChapterTreeCtrl& tree, CTreeItem* parent, std::unique_ptr<CChapterInfo> entry)
{
    // Label and image are read before the entry is moved into the tree, because the unique_ptr is
    // empty afterwards.
    const std::string label = entry->label;
    const int image = GetChapterImage(entry->kind);
    CChapterInfo* owned = tree.AdoptEntry(std::move(entry));
    CTreeItem* item = tree.InsertItem(label, image, kSelectedTreeImage, parent);
    tree.SetItemData(item, reinterpret_cast<uintptr_t>(owned));
    tree.Expand(parent);
    return item;
}

CTreeItem* AddChapterEntry(CChapterTreeState& state, const std::string& mode, CTreeItem* parent,
                           const std::string& label, const std::string& fileName, const std::string& kind,
                           const std::string& extraText, int32_t secondNumber, int32_t thirdNumber)
{
    auto entry = std::make_unique<CChapterInfo>(label, fileName, kind, extraText, secondNumber, thirdNumber);
    if (mode == kModeCreateChapter) {
        // The new entry replaces any earlier one, which is destroyed here; parent is ignored and
        // no item is made.
        state.untreedChapter = std::move(entry);
        state.currentChapter = state.untreedChapter.get();
        return nullptr;
    }
    // Without a tree control, the new entry is destroyed when the function returns.
    if (!state.tree)
        return nullptr;
    return InsertChapterItem(*state.tree, parent, std::move(entry));
}

size_t ClearChapterTree(CChapterTreeCtrl& tree)
{
    std::vector<CChapterInfo*> entries;
    CollectEntries(tree, tree.GetRootItem(), entries);
    // Items go first, then entries, so no item is left holding a pointer to a deleted entry.
    tree.DeleteAllItems();
    for (CChapterInfo* entry : entries)
        tree.DeleteEntry(entry);
    // Counts only items that carried an entry; RegenerateCurrentChapter takes 0 to mean the
    // current chapter may be the untreed one.
    return entries.size();
}

void OnChapterSelectionChanged(CChapterTreeState& state, const CTreeSelectionNotify& notify)
{
    CChapterInfo* entry = CChapterTreeCtrl::GetEntry(notify.newItem);
    if (!notify.newItem || !entry)
        return;
    // While no chapter is current, selecting the book root changes nothing.
    if (!state.currentChapter && entry->kind == kKindBookRoot)
        return;
    if (entry == state.currentChapter)
        return;
    // Small-unit groups and section answer sheets can be selected but never become current or move
    // the view.
    if (entry->kind == kKindSmallUnit || entry->kind == kKindAnswerSheet)
        return;
    // The jump runs before currentChapter changes; an empty function skips only the jump.
    if (state.jumpToBookmark)
        state.jumpToBookmark(entry->fileName);
    state.currentChapter = entry;
}

void OnChapterTreeRightClick(CChapterTreeState& state, CWindow& owner)
{
    if (!state.tree)
        return;
    CChapterTreeCtrl& tree = *state.tree;
    const CTreeHit hit = tree.HitTest(ScreenToClient(tree, GetCursorPos()));
    CTreeItem* item = hit.IsOnItem() ? hit.item : nullptr;
    // A click on empty space passes null, which clears the selection, and the handler stops there.
    tree.SelectItem(item);
    if (!item)
        return;

    auto menu = CMenu::LoadMenu(kCategoryMenuResource);
    if (!menu)
        return;
    CMenu* popup = menu->GetSubMenu(0);
    if (!popup)
        return;
    const CChapterInfo* entry = CChapterTreeCtrl::GetEntry(item);
    // An item without an entry is greyed as well, like the book root and the answer chapter.
    const bool enabled = entry && entry->kind != kKindBookRoot && entry->kind != kKindAnswer;
    // Iterates over a copy of the item list while each command's state is changed; every item gets
    // the same state.
    for (const CMenuItem& menuItem : std::vector<CMenuItem>(popup->GetItems()))
        popup->EnableMenuItem(menuItem.command, enabled);
    TrackPopupMenu(*popup, GetCursorPos(), owner);
}
