#pragma once

// Menus by resource number. A program registers its menu resources at start-up; LoadMenu
// gives a copy that the caller owns and may change (enabling) before tracking it.

#include "platform/Result.h"
#include "platform/ui/Window.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct CMenuItem {
    int command = 0;
    std::string text;
    bool grayed = false;
};

class CMenu {
public:
    CMenu() = default;
    CMenu(std::string title, std::vector<CMenuItem> items) : m_title(std::move(title)), m_items(std::move(items)) {}

    static Result<CMenu> LoadMenu(int resourceId);

    const std::string& GetTitle() const { return m_title; }
    const std::vector<CMenuItem>& GetItems() const { return m_items; }
    // Popups of a menu bar resource, in order.
    void AddSubMenu(CMenu popup) { m_popups.push_back(std::move(popup)); }
    CMenu* GetSubMenu(size_t index) { return index < m_popups.size() ? &m_popups[index] : nullptr; }
    // Adds an item at the end; an item with command 0 is a separator.
    void AppendMenu(CMenuItem item) { m_items.push_back(std::move(item)); }
    // False when no item has the command.
    bool EnableMenuItem(int command, bool enabled);
    const CMenuItem* FindItem(int command) const;

private:
    std::string m_title;
    std::vector<CMenuItem> m_items;
    std::vector<CMenu> m_popups;
};

void RegisterMenuResource(int resourceId, CMenu menu);

// Tracks the popup at a screen point until the user chooses an item or dismisses it; a
// chosen enabled item's command is posted to the owner as WM_COMMAND. Returns the command,
// or 0 when dismissed. While it is open, sent and posted messages keep being handled.
int TrackPopupMenu(const CMenu& popup, CPoint screenPoint, CWindow& owner);

// Opens the window's system menu (CWindow::GetSystemMenu) at the top left corner of its
// client area; a chosen enabled item is sent to the window as WM_SYSCOMMAND. Returns the
// command, or 0 when dismissed. The gtk backend opens it on a right click into the window's
// empty client area.
int TrackSystemMenu(CWindow& window);

// Headless: what the automation chooses for an open popup; nothing means "not yet" and 0
// dismisses. Without an answerer a headless popup is dismissed.
using PopupMenuAnswerer = std::function<std::optional<int>(const CMenu&)>;
void SetPopupMenuAnswerer(PopupMenuAnswerer answerer);
PopupMenuAnswerer GetPopupMenuAnswerer();
