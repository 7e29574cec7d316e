// The desktop's clipboard through GTK: the CLIPBOARD selection, its owner-change signal
// (which GTK asks the X server for with XFixes), and ownership without content for an
// emptied clipboard.

#include "platform/clipboard/ClipboardBackend.h"

#include "platform/handles/Handles.h"
#include "platform/ui/UiBackend.h"

#include <gtk/gtk.h>

#include <string_view>

namespace {

class CGtkClipboard : public CClipboardBackend {
public:
    CGtkClipboard() : m_clipboard(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD)) {}

    ~CGtkClipboard() override
    {
        if (m_handler != 0)
            g_signal_handler_disconnect(m_clipboard, m_handler);
    }

    const char* GetKind() const override { return "gtk"; }

    void Watch(std::function<void()> changed) override
    {
        m_changed = std::move(changed);
        if (m_handler == 0)
            m_handler = g_signal_connect(m_clipboard, "owner-change", G_CALLBACK(OnOwnerChange), this);
    }

    void TakeEmpty() override
    {
        // Owning the selection with no target offers nothing to paste, which is what an
        // emptied clipboard is. GTK wants a target array even when it is empty.
        static const GtkTargetEntry kNoTarget{const_cast<gchar*>("TARGETS"), 0, 0};
        gtk_clipboard_set_with_data(m_clipboard, &kNoTarget, 0, OfferNothing, nullptr, nullptr);
    }

    bool IsOwnedHere() override
    {
        // GDK finds the owner among the windows it knows: this process's own, and the foreign
        // windows it made for earlier owner-change notices of other programs.
        GdkWindow* owner = gdk_selection_owner_get_for_display(gdk_display_get_default(), GDK_SELECTION_CLIPBOARD);
        return owner && gdk_window_get_window_type(owner) != GDK_WINDOW_FOREIGN;
    }

    std::string GetText() override
    {
        CGMemoryPtr<gchar> text(gtk_clipboard_wait_for_text(m_clipboard));
        return text ? text.get() : "";
    }

    bool SetForeignText(const std::string&) override { return false; }
    bool ReportsOwnChanges() const override { return true; }

private:
    static void OnOwnerChange(GtkClipboard*, GdkEvent*, gpointer data)
    {
        auto* self = static_cast<CGtkClipboard*>(data);
        if (self->m_changed)
            self->m_changed();
    }

    static void OfferNothing(GtkClipboard*, GtkSelectionData*, guint, gpointer) {}

    GtkClipboard* m_clipboard;
    gulong m_handler = 0;
    std::function<void()> m_changed;
};

} // namespace

std::unique_ptr<CClipboardBackend> MakeGtkClipboard()
{
    if (std::string_view(GetUiBackendName()) != "gtk")
        return nullptr;
    return std::make_unique<CGtkClipboard>();
}
