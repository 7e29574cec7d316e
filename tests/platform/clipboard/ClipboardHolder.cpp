// Another program on the desktop's clipboard, for the tests:
//   clipboard-holder set TEXT READY_FILE  owns the clipboard with TEXT, writes READY_FILE once
//                                         it does, and ends (status 0) when another program
//                                         takes the clipboard; status 3 after a minute.
//   clipboard-holder get                  prints the clipboard's text.
//   clipboard-holder owner                prints "owned" or "none" (owned by anyone at all).

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>

namespace {

bool OwnedHere()
{
    GdkWindow* owner = gdk_selection_owner_get_for_display(gdk_display_get_default(), GDK_SELECTION_CLIPBOARD);
    return owner && gdk_window_get_window_type(owner) != GDK_WINDOW_FOREIGN;
}

void OnOwnerChange(GtkClipboard*, GdkEvent*, gpointer)
{
    if (!OwnedHere())
        gtk_main_quit();
}

gboolean OnTimeOut(gpointer)
{
    std::exit(3);
}

} // namespace

int main(int argc, char** argv)
{
    if (!gtk_init_check(&argc, &argv))
        return 2;
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (argc == 4 && std::strcmp(argv[1], "set") == 0) {
        // The other program may take the clipboard back at once: the notice of that arrives
        // through the loop, so ownership is not asked for here.
        g_signal_connect(clipboard, "owner-change", G_CALLBACK(OnOwnerChange), nullptr);
        gtk_clipboard_set_text(clipboard, argv[2], -1);
        if (FILE* ready = std::fopen(argv[3], "w"))
            std::fclose(ready);
        g_timeout_add_seconds(60, OnTimeOut, nullptr);
        gtk_main();
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "get") == 0) {
        gchar* text = gtk_clipboard_wait_for_text(clipboard);
        std::fputs(text ? text : "", stdout);
        g_free(text);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "owner") == 0) {
        Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
        const Window owner = XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False));
        std::fputs(owner != None ? "owned" : "none", stdout);
        return 0;
    }
    std::fputs("usage: clipboard-holder set TEXT READY_FILE | get | owner\n", stderr);
    return 2;
}
