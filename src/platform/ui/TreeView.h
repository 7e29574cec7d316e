#pragma once

// The tree view control and its image list. Items are owned by the tree; a CTreeItem pointer
// stays valid until its item is deleted. Selection changes send TVN_SELCHANGED and right
// clicks NM_RCLICK to the parent as WM_NOTIFY.
//
// Item geometry (hit tests, the headless backend's rows): each visible row is the item
// height tall; an item's level is indented by 19 pixels (one level more with
// TVS_LINESATROOT); then come the 16-pixel icon, a 3-pixel gap and the label, whose width
// is 7 pixels per character plus 4. The gtk backend asks its own tree widget instead.

#include "platform/ui/Window.h"

#include <memory>
#include <string>
#include <vector>

class CImageList {
public:
    // Images of width x height pixels with the colour depth in bits; initial capacity and
    // growth are how many images the list reserves.
    static CImageList Create(int width, int height, int colourBits, int initial, int grow);

    // Appends the icon of the resource file (a PNG) and returns its index.
    int Add(const std::string& iconPath);
    int GetImageCount() const { return static_cast<int>(m_icons.size()); }
    CSize GetImageSize() const { return m_size; }
    int GetColourBits() const { return m_colourBits; }
    const std::string& GetIconPath(int index) const { return m_icons.at(static_cast<size_t>(index)); }
    // The background (the system window colour), 0xRRGGBB.
    void SetBackgroundColour(uint32_t colour) { m_background = colour; }
    uint32_t GetBackgroundColour() const { return m_background; }

private:
    CSize m_size;
    int m_colourBits = 24;
    uint32_t m_background = 0xFFFFFF;
    std::vector<std::string> m_icons;
};

class CTreeItem {
public:
    const std::string& GetText() const { return m_text; }
    int GetImage() const { return m_image; }
    int GetSelectedImage() const { return m_selectedImage; }
    uintptr_t GetData() const { return m_data; }
    CTreeItem* GetParent() const { return m_parent; }
    bool IsExpanded() const { return m_expanded; }
    const std::vector<std::unique_ptr<CTreeItem>>& GetChildren() const { return m_children; }

    void* backendData = nullptr;

private:
    friend class CTreeView;
    std::string m_text;
    int m_image = 0;
    int m_selectedImage = 0;
    uintptr_t m_data = 0;
    bool m_expanded = false;
    CTreeItem* m_parent = nullptr;
    std::vector<std::unique_ptr<CTreeItem>> m_children;
};

enum class TreeHitPart { Nowhere, Indent, Icon, Label, StateIcon, Right };

struct CTreeHit {
    CTreeItem* item = nullptr;
    TreeHitPart part = TreeHitPart::Nowhere;
    // The item counts for a click: the hit lies on its icon, label or state icon.
    bool IsOnItem() const
    {
        return item && (part == TreeHitPart::Icon || part == TreeHitPart::Label || part == TreeHitPart::StateIcon);
    }
};

enum class SelectionCause { Program, User };

class CTreeView : public CWindow {
public:
    // Adds the item as the parent's last child (top level when the parent is null).
    CTreeItem* InsertItem(const std::string& text, int image, int selectedImage, CTreeItem* parent);
    // Removes every item (and clears the selection without a notification).
    void DeleteAllItems();
    void SetItemData(CTreeItem* item, uintptr_t data) { item->m_data = data; }
    void Expand(CTreeItem* item);

    CTreeItem* GetRootItem() const { return m_items.empty() ? nullptr : m_items.front().get(); }
    const std::vector<std::unique_ptr<CTreeItem>>& GetTopItems() const { return m_items; }
    CTreeItem* GetNextSiblingItem(const CTreeItem* item) const;
    CTreeItem* GetChildItem(const CTreeItem* item) const;
    size_t GetCount() const;

    // Makes the item (or nothing) the selected item; a change sends TVN_SELCHANGED to the
    // parent. The selection change is sent with the item that lost and the one that gained.
    void SelectItem(CTreeItem* item);
    CTreeItem* GetSelectedItem() const { return m_selected; }

    void SetItemHeight(int height);
    int GetItemHeight() const { return m_itemHeight; }
    void SetImageList(CImageList list);
    const CImageList* GetImageList() const { return m_hasImages ? &m_images : nullptr; }

    // Hit test at a point in the tree's client pixels.
    CTreeHit HitTest(CPoint point) const;
    // The rectangle of the item's label in client pixels (the headless geometry); empty when
    // the item is inside a collapsed parent.
    CRect GetItemLabelRect(const CTreeItem* item) const;

    // The vertical scroll position: how many pixels of rows lie above the visible part
    // (0 shows the first row at the top). The gtk backend's widget scrolls and reports it;
    // headless, the position is what was set last.
    void SetVerticalScrollPosition(int position);
    int GetVerticalScrollPosition() const;

    // A right click at the current cursor position: the parent gets NM_RCLICK.
    void RightClick();

    // Depth-first search by label.
    CTreeItem* FindItemByText(const std::string& text) const;

    // The item that the last added or expanded notification was about.
    CTreeItem* GetLastChangedItem() const { return m_lastChanged; }

    // Hooks of the gtk backend: the user's selection in the widget, and its own hit test.
    void OnUserSelection(CTreeItem* item);
    using HitTester = CTreeHit (*)(const CTreeView&, CPoint);
    void SetHitTester(HitTester tester) { m_hitTester = tester; }
    using ScrollReader = int (*)(const CTreeView&);
    void SetScrollReader(ScrollReader reader) { m_scrollReader = reader; }
    // The position that SetVerticalScrollPosition asked for last, for the backend to apply.
    int GetRequestedScrollPosition() const { return m_scrollPosition; }

private:
    int RowOf(const CTreeItem* item) const;
    CTreeHit HeadlessHitTest(CPoint point) const;

    std::vector<std::unique_ptr<CTreeItem>> m_items;
    CTreeItem* m_selected = nullptr;
    CTreeItem* m_lastChanged = nullptr;
    int m_itemHeight = 16;
    CImageList m_images;
    bool m_hasImages = false;
    HitTester m_hitTester = nullptr;
    int m_scrollPosition = 0;
    ScrollReader m_scrollReader = nullptr;
};
