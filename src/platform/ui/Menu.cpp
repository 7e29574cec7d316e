/*
 * A process-wide table of menu resources keyed by number, plus the headless popup answerer, both
 * guarded by one mutex. LoadMenu hands out copies. The tracking functions ask the backend which
 * command was chosen, look the command up among the menu's items, and deliver it to the window
 * unless it is unknown or grayed.
 */
#include "platform/ui/Menu.h"

#include "platform/ui/Desktop.h"
#include "platform/ui/UiBackend.h"

#include <map>
#include <mutex>

namespace {

std::mutex g_mutex;
std::map<int, CMenu> g_resources;
PopupMenuAnswerer g_answerer;

} // namespace

Result<CMenu> CMenu::LoadMenu(int resourceId)
{
    std::lock_guard lock(g_mutex);
    auto found = g_resources.find(resourceId);
    if (found == g_resources.end())
        return MakeError(ErrorKind::NotFound, "no menu resource " + std::to_string(resourceId));
    // The stored menu is copied into the result, so callers can change their copy without
    // affecting the registered resource.
    return found->second;
}

// Only the first item carrying the command is changed; any later duplicates keep their state.
bool CMenu::EnableMenuItem(int command, bool enabled)
{
    for (CMenuItem& item : m_items) {
        if (item.command == command) {
            item.grayed = !enabled;
            return true;
        }
    }
    return false;
}

const CMenuItem* CMenu::FindItem(int command) const
{
    for (const CMenuItem& item : m_items) {
        if (item.command == command)
            return &item;
    }
    return nullptr;
}

void RegisterMenuResource(int resourceId, CMenu menu)
{
    std::lock_guard lock(g_mutex);
    // Registering the same number again replaces the earlier menu.
    g_resources[resourceId] = std::move(menu);
}

// A command that names no item, or names a grayed item, returns 0. Otherwise the command is posted
// as WM_COMMAND, so the owner handles it after this function returns.
int TrackPopupMenu(const CMenu& popup, CPoint screenPoint, CWindow& owner)
{
    const int command = GetUiBackend().RunPopupMenu(popup, screenPoint, owner);
    const CMenuItem* item = popup.FindItem(command);
    if (!item || item->grayed)
        return 0;
    PostMessage(owner.GetHandle(), WM_COMMAND, MakeCommandParam(command, 0), 0);
    return command;
}

int TrackSystemMenu(CWindow& window)
{
    const CMenu& menu = window.GetSystemMenu();
    // The menu opens at the client area's top-left corner, converted to screen coordinates.
    const int command = GetUiBackend().RunPopupMenu(menu, ClientToScreen(window, CPoint{0, 0}), window);
    const CMenuItem* item = command != 0 ? menu.FindItem(command) : nullptr;
    if (!item || item->grayed)
        return 0;
    // Unlike a popup's command, the system command is sent, so the window has handled it before
    // this function returns.
    SendMessage(window.GetHandle(), WM_SYSCOMMAND, static_cast<MessageParam>(command), 0);
    return command;
}

void SetPopupMenuAnswerer(PopupMenuAnswerer answerer)
{
    std::lock_guard lock(g_mutex);
    g_answerer = std::move(answerer);
}

// The answerer is copied out under the lock, so callers invoke it without holding g_mutex.
PopupMenuAnswerer GetPopupMenuAnswerer()
{
    std::lock_guard lock(g_mutex);
    return g_answerer;
}
