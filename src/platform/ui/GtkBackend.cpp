// The gtk backend: real windows on GTK 3. The user-interface thread holds GLib's default
// main context; the message core waits in g_main_context_iteration and is woken with
// g_main_context_wakeup when another thread sends or posts. Message boxes, file dialogs and
// popup menus are shown without GTK's own nested loops: each runs the layer's modal loop, so
// sent and posted messages keep being handled while it is open.

#include "platform/ui/ButtonTexts.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/GtkPeers.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Mnemonic.h"
#include "platform/ui/UiBackend.h"

#include <algorithm>
#include <vector>

namespace {

constexpr guint kHeartbeatMilliseconds = 100;
// Backend events handled in one go before the message queue gets its turn again.
constexpr int kPendingEventBudget = 200;

GtkWindow* ParentWindow(CWindow* owner)
{
    CGtkPeer* peer = owner ? PeerOf(*owner) : nullptr;
    return peer ? GTK_WINDOW(peer->widget) : nullptr;
}

GtkMessageType MessageTypeOf(MessageBoxIcon icon)
{
    switch (icon) {
    case MessageBoxIcon::Information:
        return GTK_MESSAGE_INFO;
    case MessageBoxIcon::Warning:
        return GTK_MESSAGE_WARNING;
    case MessageBoxIcon::Error:
        return GTK_MESSAGE_ERROR;
    case MessageBoxIcon::Question:
        return GTK_MESSAGE_QUESTION;
    case MessageBoxIcon::None:
        break;
    }
    return GTK_MESSAGE_OTHER;
}

void OnResponse(GtkDialog*, gint response, gpointer data)
{
    *static_cast<gint*>(data) = response;
}

// Escape or the window's close button answers a dialog with GTK_RESPONSE_DELETE_EVENT and
// would then destroy it; the dialog stays for its owner to destroy once answered.
gboolean KeepDialogOnDelete(GtkWidget*, GdkEvent*, gpointer)
{
    return TRUE;
}

// GTK's file chooser restarts a short timer of its own at every change of its name entry
// (setting the proposed name is one) and that timer is not stopped when the chooser is
// destroyed: it would then work on the chooser's destroyed file list. An answered chooser
// is hidden at once and destroyed once such a timer has run.
constexpr guint kChooserDestroyDelayMilliseconds = 1000;

gboolean DestroyAnsweredChooser(gpointer dialog)
{
    gtk_widget_destroy(GTK_WIDGET(dialog));
    return G_SOURCE_REMOVE;
}

struct CMenuTracking {
    int chosen = 0;
    bool closed = false;
};

void OnMenuItemActivated(GtkMenuItem* item, gpointer data)
{
    static_cast<CMenuTracking*>(data)->chosen = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "command"));
}

void OnMenuDeactivated(GtkMenuShell*, gpointer data)
{
    static_cast<CMenuTracking*>(data)->closed = true;
}

class CGtkBackend : public CUiBackend, public CEventPump {
public:
    std::string_view GetName() const override { return "gtk"; }

    void AttachToThread() override
    {
        if (m_attached)
            return;
        m_attached = true;
        g_main_context_acquire(g_main_context_default());
        g_timeout_add(kHeartbeatMilliseconds, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
        SetThreadEventPump(this);
    }

    void Pump(std::chrono::milliseconds) override { g_main_context_iteration(nullptr, TRUE); }
    void PumpPending() override
    {
        for (int i = 0; i < kPendingEventBudget && g_main_context_pending(nullptr); ++i)
            g_main_context_iteration(nullptr, FALSE);
    }
    void Wake() override { g_main_context_wakeup(nullptr); }

    void OnCreate(CWindow& window) override
    {
        AttachToThread();
        CreateGtkPeer(window);
        if (!window.GetParent())
            m_topLevels.push_back(&window);
    }
    void OnDestroy(CWindow& window) override
    {
        m_topLevels.erase(std::remove(m_topLevels.begin(), m_topLevels.end(), &window), m_topLevels.end());
        DestroyGtkPeer(window);
    }
    void OnChange(CWindow& window, int change) override { UpdateGtkPeer(window, change); }

    CRect GetDesktopRect() override
    {
        GdkRectangle area{0, 0, 1920, 1080};
        if (GdkMonitor* monitor = PrimaryMonitor())
            gdk_monitor_get_geometry(monitor, &area);
        return MakeRect(area.x, area.y, area.width, area.height);
    }
    CRect GetWorkArea() override
    {
        GdkRectangle area{0, 0, 1920, 1040};
        if (GdkMonitor* monitor = PrimaryMonitor())
            gdk_monitor_get_workarea(monitor, &area);
        return MakeRect(area.x, area.y, area.width, area.height);
    }

    // The window manager's frame need not match the layer's frame sizes, so positions go
    // through the foreground window's client area: the pointer's place in it is the same in
    // both, and the layer's screen coordinates follow from its own geometry.
    CPoint GetCursorPos() override
    {
        GdkDevice* pointer = Pointer();
        if (!pointer)
            return CPoint{};
        CWindow* top = GetActiveTopLevel();
        GdkWindow* client = top ? ClientGdkWindow(*top) : nullptr;
        if (!client) {
            int x = 0;
            int y = 0;
            gdk_device_get_position(pointer, nullptr, &x, &y);
            return CPoint{x, y};
        }
        int x = 0;
        int y = 0;
        gdk_window_get_device_position(client, pointer, &x, &y, nullptr);
        return ClientToScreen(*top, CPoint{x, y});
    }
    void SetCursorPos(CPoint point) override
    {
        GdkDevice* pointer = Pointer();
        CWindow* top = GetActiveTopLevel();
        GdkWindow* client = top ? ClientGdkWindow(*top) : nullptr;
        if (!pointer || !client)
            return;
        const CPoint inClient = ScreenToClient(*top, point);
        int originX = 0;
        int originY = 0;
        gdk_window_get_origin(client, &originX, &originY);
        gdk_device_warp(pointer, gdk_screen_get_default(), originX + inClient.x, originY + inClient.y);
    }

    void SetWaitCursor(bool on) override
    {
        GdkDisplay* display = gdk_display_get_default();
        GdkCursor* cursor = on ? gdk_cursor_new_for_display(display, GDK_WATCH) : nullptr;
        for (CWindow* window : m_topLevels) {
            CGtkPeer* peer = PeerOf(*window);
            if (GdkWindow* gdkWindow = peer ? gtk_widget_get_window(peer->widget) : nullptr)
                gdk_window_set_cursor(gdkWindow, cursor);
        }
        if (cursor)
            g_object_unref(cursor);
        gdk_display_flush(display);
    }

    MessageBoxAnswer RunMessageBox(CWindow* owner, const CMessageBoxRequest& request) override
    {
        LogMessageBoxText(request.text);
        // The buttons carry the programs' own Korean texts, not GTK's translations of its own.
        GtkWidget* dialog = gtk_message_dialog_new(ParentWindow(owner), GTK_DIALOG_MODAL, MessageTypeOf(request.icon),
                                                   GTK_BUTTONS_NONE, "%s", ToGtkText(request.text).c_str());
        if (request.buttons == MessageBoxButtons::YesNoCancel) {
            gtk_dialog_add_button(GTK_DIALOG(dialog), kYesButtonText, GTK_RESPONSE_YES);
            gtk_dialog_add_button(GTK_DIALOG(dialog), kNoButtonText, GTK_RESPONSE_NO);
            gtk_dialog_add_button(GTK_DIALOG(dialog), kCancelButtonText, GTK_RESPONSE_CANCEL);
            gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_YES);
        } else {
            gtk_dialog_add_button(GTK_DIALOG(dialog), kOkButtonText, GTK_RESPONSE_OK);
            if (request.buttons == MessageBoxButtons::OkCancel)
                gtk_dialog_add_button(GTK_DIALOG(dialog), kCancelButtonText, GTK_RESPONSE_CANCEL);
            gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        }
        gtk_window_set_title(GTK_WINDOW(dialog), ToGtkText(request.caption).c_str());
        gint response = GTK_RESPONSE_NONE;
        g_signal_connect(dialog, "response", G_CALLBACK(OnResponse), &response);
        g_signal_connect(dialog, "delete-event", G_CALLBACK(KeepDialogOnDelete), nullptr);
        gtk_widget_show_all(dialog);
        const MessageBoxAnswerer answerer = GetMessageBoxAnswerer();
        std::optional<MessageBoxAnswer> scripted;
        RunModalLoop([&] {
            if (answerer && !scripted)
                scripted = answerer(request);
            return scripted.has_value() || response != GTK_RESPONSE_NONE;
        });
        gtk_widget_destroy(dialog);
        if (scripted)
            return request.buttons == MessageBoxButtons::Ok ? MessageBoxAnswer::Ok : *scripted;
        if (request.buttons == MessageBoxButtons::YesNoCancel)
            return response == GTK_RESPONSE_YES  ? MessageBoxAnswer::Yes
                   : response == GTK_RESPONSE_NO ? MessageBoxAnswer::No
                                                 : MessageBoxAnswer::Cancel;
        if (response == GTK_RESPONSE_OK || request.buttons == MessageBoxButtons::Ok)
            return MessageBoxAnswer::Ok;
        return MessageBoxAnswer::Cancel;
    }

    std::optional<std::string> RunFileDialog(CWindow* owner, const CFileDialogRequest& request) override
    {
        const bool save = request.kind == FileDialogKind::Save;
        GtkWidget* dialog = gtk_file_chooser_dialog_new(
            ToGtkText(request.title).c_str(), ParentWindow(owner),
            save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, kCancelButtonText, GTK_RESPONSE_CANCEL,
            save ? kSaveButtonText : kOpenButtonText, GTK_RESPONSE_ACCEPT, nullptr);
        // Modal as the message boxes are: its owner takes no input while it is open, so no
        // other command (nor a second chooser) can start behind it.
        gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, request.overwritePrompt == OverwritePrompt::Ask);
        if (!request.initialFolder.empty())
            gtk_file_chooser_set_current_folder(chooser, request.initialFolder.c_str());
        if (save && !request.initialName.empty())
            gtk_file_chooser_set_current_name(chooser, ToGtkText(request.initialName).c_str());
        for (const CFileDialogFilter& entry : request.filters) {
            GtkFileFilter* filter = gtk_file_filter_new();
            gtk_file_filter_set_name(filter, ToGtkText(entry.name).c_str());
            gtk_file_filter_add_pattern(filter, entry.pattern.c_str());
            gtk_file_chooser_add_filter(chooser, filter);
        }
        gint response = GTK_RESPONSE_NONE;
        g_signal_connect(dialog, "response", G_CALLBACK(OnResponse), &response);
        g_signal_connect(dialog, "delete-event", G_CALLBACK(KeepDialogOnDelete), nullptr);
        gtk_widget_show_all(dialog);
        const FileDialogAnswerer answerer = GetFileDialogAnswerer();
        std::optional<std::optional<std::string>> scripted;
        RunModalLoop([&] {
            if (answerer && !scripted)
                scripted = answerer(request);
            return scripted.has_value() || response != GTK_RESPONSE_NONE;
        });
        std::optional<std::string> path;
        if (scripted) {
            path = *scripted;
        } else if (response == GTK_RESPONSE_ACCEPT) {
            if (gchar* chosen = gtk_file_chooser_get_filename(chooser)) {
                path = chosen;
                g_free(chosen);
            }
        }
        gtk_widget_hide(dialog);
        g_timeout_add(kChooserDestroyDelayMilliseconds, DestroyAnsweredChooser, dialog);
        return path;
    }

    int RunPopupMenu(const CMenu& popup, CPoint screenPoint, CWindow& owner) override
    {
        if (const PopupMenuAnswerer answerer = GetPopupMenuAnswerer()) {
            // A script chooses instead of the pointer.
            std::optional<int> answer;
            RunModalLoop([&] {
                answer = answerer(popup);
                return answer.has_value();
            });
            return answer.value_or(0);
        }
        CWindow* top = &owner;
        while (top->GetParent())
            top = top->GetParent();
        GdkWindow* gdkWindow = ClientGdkWindow(*top);
        if (!gdkWindow)
            return 0;
        CMenuTracking tracking;
        GtkWidget* menu = gtk_menu_new();
        for (const CMenuItem& entry : popup.GetItems()) {
            if (entry.command == 0) {
                gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
                continue;
            }
            GtkWidget* item = gtk_menu_item_new_with_mnemonic(ToGtkMnemonicText(ToGtkText(entry.text)).c_str());
            gtk_widget_set_sensitive(item, !entry.grayed);
            g_object_set_data(G_OBJECT(item), "command", GINT_TO_POINTER(entry.command));
            g_signal_connect(item, "activate", G_CALLBACK(OnMenuItemActivated), &tracking);
            gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
        }
        gtk_widget_show_all(menu);
        g_signal_connect(menu, "deactivate", G_CALLBACK(OnMenuDeactivated), &tracking);
        const CPoint inClient = ScreenToClient(*top, screenPoint);
        const GdkRectangle at{inClient.x, inClient.y, 1, 1};
        gtk_menu_popup_at_rect(GTK_MENU(menu), gdkWindow, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
        RunModalLoop([&] { return tracking.closed; });
        // The chosen item is activated just after the menu closes.
        PumpPending();
        gtk_widget_destroy(menu);
        return tracking.chosen;
    }

private:
    static GdkDevice* Pointer()
    {
        GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
        return seat ? gdk_seat_get_pointer(seat) : nullptr;
    }

    // The GDK window of a top-level window's client area (its GtkFixed's scroller).
    static GdkWindow* ClientGdkWindow(const CWindow& window)
    {
        CGtkPeer* peer = PeerOf(window);
        return peer && peer->inner ? gtk_widget_get_window(peer->inner) : nullptr;
    }

    static GdkMonitor* PrimaryMonitor()
    {
        GdkDisplay* display = gdk_display_get_default();
        if (!display)
            return nullptr;
        GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
        return monitor ? monitor : gdk_display_get_monitor(display, 0);
    }

    bool m_attached = false;
    std::vector<CWindow*> m_topLevels;
};

} // namespace

std::unique_ptr<CUiBackend> MakeGtkBackend()
{
    PreferKoreanGtkTexts();
    if (!gtk_init_check(nullptr, nullptr))
        return nullptr;
    KeepKoreanGtkTextsAfterInit();
    return std::make_unique<CGtkBackend>();
}
