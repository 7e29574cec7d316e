/*
 * A tree control's model. The view owns the root items and each item owns its children. Every
 * change stores state and calls NotifyBackend with a change kind, and a selection change is also
 * sent to the parent as WM_NOTIFY. Without a backend hit tester, hit testing uses a fixed layout:
 * equal-height rows for the shown items only, a 19-pixel indent per level, a 16-pixel icon with a
 * 3-pixel gap, and labels estimated at 7 pixels per character plus 4.
 */
#include "platform/ui/TreeView.h"

#include "platform/ui/Desktop.h"

#include <functional>

namespace {

constexpr int kIndentWidth = 19;
constexpr int kIconWidth = 16;
constexpr int kIconGap = 3;
constexpr int kCharacterWidth = 7;
constexpr int kLabelPadding = 4;

// Counts UTF-8 code points by skipping continuation bytes of the form 10xxxxxx. For example, "é"
// is 2 bytes but counts as 1.
int CountCharacters(const std::string& text)
{
    int count = 0;
    for (unsigned char byte : text) {
        if ((byte & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

// Root items are level 0, and each parent above an item adds 1.
int LevelOf(const CTreeItem* item)
{
    int level = 0;
    for (const CTreeItem* parent = item->GetParent(); parent; parent = parent->GetParent())
        ++level;
    return level;
}

// Visits the rows that are shown (children of expanded items), in order; stops when the
// visitor returns true.
bool VisitRows(const std::vector<std::unique_ptr<CTreeItem>>& items, const std::function<bool(CTreeItem*)>& visit)
{
    for (const auto& item : items) {
        if (visit(item.get()))
            return true;
        if (item->IsExpanded() && VisitRows(item->GetChildren(), visit))
            return true;
    }
    return false;
}

// A depth-first search that includes the children of collapsed items, unlike VisitRows. The first
// match in pre-order wins.
CTreeItem* FindInItems(const std::vector<std::unique_ptr<CTreeItem>>& items, const std::string& text)
{
    for (const auto& item : items) {
        if (item->GetText() == text)
            return item.get();
        if (CTreeItem* found = FindInItems(item->GetChildren(), text))
            return found;
    }
    return nullptr;
}

// Every item is counted, whether shown or hidden under a collapsed parent.
size_t CountItems(const std::vector<std::unique_ptr<CTreeItem>>& items)
{
    size_t count = items.size();
    for (const auto& item : items)
        count += CountItems(item->GetChildren());
    return count;
}

} // namespace

CImageList CImageList::Create(int width, int height, int colourBits, int initial, int grow)
{
    CImageList list;
    list.m_size = CSize{width, height};
    list.m_colourBits = colourBits;
    // initial and grow only reserve room, with negative values taken as 0. The width, height and
    // colour depth are only stored.
    list.m_icons.reserve(static_cast<size_t>(initial > 0 ? initial : 0) + static_cast<size_t>(grow > 0 ? grow : 0));
    return list;
}

int CImageList::Add(const std::string& iconPath)
{
    m_icons.push_back(iconPath);
    // The returned index counts from 0 in the order icons were added.
    return static_cast<int>(m_icons.size()) - 1;
}

CTreeItem* CTreeView::InsertItem(const std::string& text, int image, int selectedImage, CTreeItem* parent)
{
    auto item = std::make_unique<CTreeItem>();
    item->m_text = text;
    item->m_image = image;
    item->m_selectedImage = selectedImage;
    item->m_parent = parent;
    CTreeItem* result = item.get();
    (parent ? parent->m_children : m_items).push_back(std::move(item));
    m_lastChanged = result;
    NotifyBackend(kChangeTreeItemAdded);
    return result;
}

void CTreeView::DeleteAllItems()
{
    // The selection and last-changed pointers are cleared before the items are destroyed. Every
    // CTreeItem pointer held elsewhere becomes invalid here.
    m_selected = nullptr;
    m_lastChanged = nullptr;
    m_items.clear();
    NotifyBackend(kChangeTreeItems);
}

void CTreeView::Expand(CTreeItem* item)
{
    // There is no collapsing. An item that is already expanded causes no notification.
    if (!item || item->m_expanded)
        return;
    item->m_expanded = true;
    m_lastChanged = item;
    NotifyBackend(kChangeTreeItemExpanded);
}

CTreeItem* CTreeView::GetNextSiblingItem(const CTreeItem* item) const
{
    if (!item)
        return nullptr;
    // A linear search among the siblings; the last sibling, or an item not found among them, gives
    // null.
    const auto& siblings = item->m_parent ? item->m_parent->m_children : m_items;
    for (size_t i = 0; i + 1 < siblings.size(); ++i) {
        if (siblings[i].get() == item)
            return siblings[i + 1].get();
    }
    return nullptr;
}

CTreeItem* CTreeView::GetChildItem(const CTreeItem* item) const
{
    return item && !item->m_children.empty() ? item->m_children.front().get() : nullptr;
}

size_t CTreeView::GetCount() const
{
    return CountItems(m_items);
}

void CTreeView::SelectItem(CTreeItem* item)
{
    // Selecting the current item again sends nothing.
    if (item == m_selected)
        return;
    CTreeItem* old = m_selected;
    m_selected = item;
    NotifyBackend(kChangeTreeSelection);
    // The notify structure lives on this stack frame. The parent may use it only while handling
    // the synchronous SendMessage.
    CTreeSelectionNotify notify;
    notify.header = CNotifyHeader{GetHandle(), GetDlgCtrlID(), TVN_SELCHANGED};
    notify.oldItem = old;
    notify.newItem = item;
    notify.newItemData = item ? item->m_data : 0;
    if (GetParent())
        SendMessage(GetParent()->GetHandle(), WM_NOTIFY, static_cast<MessageParam>(GetDlgCtrlID()),
                    reinterpret_cast<MessageData>(&notify));
}

void CTreeView::OnUserSelection(CTreeItem* item)
{
    SelectItem(item);
}

void CTreeView::SetItemHeight(int height)
{
    m_itemHeight = height;
    NotifyBackend(kChangeTreeLook);
}

void CTreeView::SetImageList(CImageList list)
{
    m_images = std::move(list);
    m_hasImages = true;
    NotifyBackend(kChangeTreeLook);
}

// Returns the item's index among the shown rows, or -1 when it is hidden under a collapsed
// ancestor or not in this tree.
int CTreeView::RowOf(const CTreeItem* item) const
{
    int row = 0;
    int found = -1;
    VisitRows(m_items, [&](CTreeItem* visited) {
        if (visited == item) {
            found = row;
            return true;
        }
        ++row;
        return false;
    });
    return found;
}

CRect CTreeView::GetItemLabelRect(const CTreeItem* item) const
{
    const int row = RowOf(item);
    if (row < 0)
        return CRect{};
    // For example, a level-1 item in row 2 with TVS_LINESATROOT, 16-pixel rows and the text "abc"
    // has 2 levels. Its left edge is 2*19+16+3 = 57, its width is 3*7+4 = 25, and its top is 32.
    const int levels = LevelOf(item) + ((GetStyle() & TVS_LINESATROOT) ? 1 : 0);
    const int left = levels * kIndentWidth + kIconWidth + kIconGap;
    return MakeRect(left, row * m_itemHeight, CountCharacters(item->GetText()) * kCharacterWidth + kLabelPadding,
                    m_itemHeight);
}

CTreeHit CTreeView::HeadlessHitTest(CPoint point) const
{
    if (point.x < 0 || point.y < 0 || m_itemHeight <= 0)
        return CTreeHit{};
    // The row is counted among the shown rows only. For example, y = 40 with 16-pixel rows picks
    // row 2.
    const int wantedRow = point.y / m_itemHeight;
    CTreeItem* item = nullptr;
    int row = 0;
    VisitRows(m_items, [&](CTreeItem* visited) {
        if (row++ == wantedRow) {
            item = visited;
            return true;
        }
        return false;
    });
    if (!item)
        return CTreeHit{};
    const CRect label = GetItemLabelRect(item);
    // Using the example label above, the icon starts at 57-3-16 = 38. So x = 30 is Indent, 45 is
    // Icon, 70 is Label and 90 is Right. The 3-pixel gap counts as Label.
    const int iconLeft = label.left - kIconGap - kIconWidth;
    if (point.x < iconLeft)
        return CTreeHit{item, TreeHitPart::Indent};
    if (point.x < iconLeft + kIconWidth)
        return CTreeHit{item, TreeHitPart::Icon};
    if (point.x < label.right)
        return CTreeHit{item, TreeHitPart::Label};
    return CTreeHit{item, TreeHitPart::Right};
}

CTreeHit CTreeView::HitTest(CPoint point) const
{
    // A hit tester installed by the backend takes precedence over the fixed layout.
    return m_hitTester ? m_hitTester(*this, point) : HeadlessHitTest(point);
}

void CTreeView::SetVerticalScrollPosition(int position)
{
    // Negative positions are clamped to 0.
    m_scrollPosition = position < 0 ? 0 : position;
    NotifyBackend(kChangeTreeScroll);
}

int CTreeView::GetVerticalScrollPosition() const
{
    // When a backend reader is installed, the reported position comes from it, not from the stored
    // value.
    return m_scrollReader ? m_scrollReader(*this) : m_scrollPosition;
}

void CTreeView::RightClick()
{
    if (!GetParent())
        return;
    // The header lives on this stack frame and is valid only during the synchronous send. Nothing
    // is sent without a parent.
    CNotifyHeader header{GetHandle(), GetDlgCtrlID(), NM_RCLICK};
    SendMessage(GetParent()->GetHandle(), WM_NOTIFY, static_cast<MessageParam>(GetDlgCtrlID()),
                reinterpret_cast<MessageData>(&header));
}

CTreeItem* CTreeView::FindItemByText(const std::string& text) const
{
    // Collapsed items are searched too, and the first match in depth-first order is returned.
    return FindInItems(m_items, text);
}
