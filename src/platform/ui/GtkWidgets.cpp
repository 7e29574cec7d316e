// The gtk backend's widgets: a GtkWindow with a GtkFixed for each top-level window, and one
// widget per control placed on it in pixels. The model in CWindow is the truth; these
// functions copy it into the widgets, and the few signals that carry user input (clicks,
// closing, resizing, tree selection) go back into the model and the message queue.

#include "platform/text/Text.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/GtkPeers.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Mnemonic.h"

#include <algorithm>
#include <cmath>

namespace {

void ApplyVisibility(CGtkPeer& peer, const CWindow& window)
{
    if (window.IsWindowVisible())
        gtk_widget_show(peer.widget);
    else
        gtk_widget_hide(peer.widget);
    if (!window.GetParent() && window.IsWindowVisible()) {
        if (window.IsIconic())
            gtk_window_iconify(GTK_WINDOW(peer.widget));
        else
            gtk_window_deiconify(GTK_WINDOW(peer.widget));
    }
}

// Keeps the window's minimum size as WM_GETMINMAXINFO gives it and its sizing frame.
void ApplyTopLevelLimits(CGtkPeer& peer, CWindow& window)
{
    const bool sizing = (window.GetStyle() & WS_SIZINGFRAME) != 0;
    gtk_window_set_resizable(GTK_WINDOW(peer.widget), sizing);
    CMinMaxInfo limits{CSize{0, 0}, CSize{1 << 16, 1 << 16}};
    SendMessage(window.GetHandle(), WM_GETMINMAXINFO, 0, reinterpret_cast<MessageData>(&limits));
    const CFrameInsets frame = window.GetFrame();
    GdkGeometry hints{};
    hints.min_width = std::max(1, limits.minTrackSize.width - frame.left - frame.right);
    hints.min_height = std::max(1, limits.minTrackSize.height - frame.top - frame.bottom);
    gtk_window_set_geometry_hints(GTK_WINDOW(peer.widget), nullptr, &hints, GDK_HINT_MIN_SIZE);
}

void ApplyGeometry(CGtkPeer& peer, CWindow& window)
{
    const CRect rect = window.GetWindowRect();
    if (!window.GetParent()) {
        const CRect client = window.GetClientRect();
        int currentWidth = 0;
        int currentHeight = 0;
        gtk_window_get_size(GTK_WINDOW(peer.widget), &currentWidth, &currentHeight);
        if (currentWidth != client.Width() || currentHeight != client.Height()) {
            if (peer.programClientSizes.empty())
                peer.programClientSizes.push_back(CSize{currentWidth, currentHeight});
            peer.programClientSizes.push_back(CSize{client.Width(), client.Height()});
        }
        // A window without a sizing frame takes the size its content asks for; a sizing one
        // takes the size given and its minimum from the hints.
        if (window.GetStyle() & WS_SIZINGFRAME)
            gtk_widget_set_size_request(peer.inner, -1, -1);
        else
            gtk_widget_set_size_request(peer.inner, std::max(1, client.Width()), std::max(1, client.Height()));
        gtk_window_move(GTK_WINDOW(peer.widget), rect.left, rect.top);
        gtk_window_resize(GTK_WINDOW(peer.widget), std::max(1, client.Width()), std::max(1, client.Height()));
        ApplyTopLevelLimits(peer, window);
        return;
    }
    CGtkPeer* parent = PeerOf(*window.GetParent());
    if (!parent || !parent->fixed)
        return;
    gtk_fixed_move(GTK_FIXED(parent->fixed), peer.widget, rect.left, rect.top);
    gtk_widget_set_size_request(peer.widget, std::max(1, rect.Width()), std::max(1, rect.Height()));
}

void ApplyText(CGtkPeer& peer, const CWindow& window)
{
    const std::string text = ToGtkText(window.GetWindowText());
    switch (window.GetKind()) {
    case WindowKind::TopLevel:
        gtk_window_set_title(GTK_WINDOW(peer.widget), text.c_str());
        break;
    case WindowKind::StaticText:
        gtk_label_set_text(GTK_LABEL(peer.widget), text.c_str());
        break;
    case WindowKind::PushButton:
        gtk_button_set_label(GTK_BUTTON(peer.widget), ToGtkMnemonicText(text).c_str());
        break;
    case WindowKind::EditBox:
        // The user's own typing comes back here through the model: leave the entry (and its
        // cursor) alone when it already shows the text.
        if (text != gtk_entry_get_text(GTK_ENTRY(peer.widget)))
            gtk_entry_set_text(GTK_ENTRY(peer.widget), text.c_str());
        break;
    default:
        break;
    }
}

void ApplyProgress(CGtkPeer& peer, const CProgressBar& bar)
{
    const int span = bar.GetUpper() - bar.GetLower();
    const double fraction = span != 0 ? static_cast<double>(bar.GetPos() - bar.GetLower()) / span : 0.0;
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(peer.widget), std::clamp(fraction, 0.0, 1.0));
}

gboolean OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* window = static_cast<CWindow*>(data);
    PostMessage(window->GetHandle(), WM_CLOSE);
    return TRUE; // the window's close handling decides
}

// A size given by the user dragging the frame goes into the model, kept within the window's
// minimum and maximum size (GTK then gives the window that size), so the controls are laid out
// for the size the window really has. Sizes the program asked for itself, and the size before
// them while they are on their way, are recognised and left alone; any other size is real.
void OnClientAllocated(GtkWidget*, GdkRectangle* allocation, gpointer data)
{
    auto* window = static_cast<CWindow*>(data);
    CGtkPeer* peer = PeerOf(*window);
    if (!peer)
        return;
    const CSize size{allocation->width, allocation->height};
    std::vector<CSize>& asked = peer->programClientSizes;
    if (!asked.empty()) {
        if (size == asked.back()) {
            asked.clear();
            return;
        }
        if (std::find(asked.begin(), asked.end(), size) != asked.end())
            return;
        asked.clear();
    }
    const CRect client = window->GetClientRect();
    if (size.width == client.Width() && size.height == client.Height())
        return;
    const CFrameInsets frame = window->GetFrame();
    const CRect rect = window->GetWindowRect();
    const int width = size.width + frame.left + frame.right;
    const int height = size.height + frame.top + frame.bottom;
    if (window->GetStyle() & WS_SIZINGFRAME)
        window->ResizeByUser(width, height);
    else
        window->MoveWindow(rect.left, rect.top, width, height, RepaintMode::NoRepaint);
}

// GDK key values to the layer's key codes; 0 for keys the program does not look at.
MessageParam KeyCodeOf(guint keyval)
{
    const guint upper = gdk_keyval_to_upper(keyval);
    if ((upper >= 'A' && upper <= 'Z') || (upper >= '0' && upper <= '9'))
        return upper;
    switch (keyval) {
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R:
        return VK_CONTROL;
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R:
        return VK_SHIFT;
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R:
        return VK_MENU;
    case GDK_KEY_Escape:
        return VK_ESCAPE;
    case GDK_KEY_Return:
        return VK_RETURN;
    case GDK_KEY_Tab:
        return VK_TAB;
    case GDK_KEY_Delete:
        return VK_DELETE;
    case GDK_KEY_Insert:
        return VK_INSERT;
    case GDK_KEY_BackSpace:
        return VK_BACK;
    default:
        return 0;
    }
}

// The window of the focused widget, or the top-level window itself.
CWindow* FocusedWindow(GtkWidget* topLevel, CWindow* fallback)
{
    for (GtkWidget* widget = gtk_window_get_focus(GTK_WINDOW(topLevel)); widget;
         widget = gtk_widget_get_parent(widget)) {
        if (auto* window = static_cast<CWindow*>(g_object_get_data(G_OBJECT(widget), "kestrin-window")))
            return window;
    }
    return fallback;
}

// Key presses become WM_KEYDOWN and WM_KEYUP for the focused window, after the
// pre-translate hook, which may keep them from the widget as well.
gboolean OnKeyEvent(GtkWidget* widget, GdkEventKey* event, gpointer data)
{
    const bool down = event->type == GDK_KEY_PRESS;
    SetKeyDown(VK_CONTROL, (event->state & GDK_CONTROL_MASK) != 0);
    SetKeyDown(VK_SHIFT, (event->state & GDK_SHIFT_MASK) != 0);
    SetKeyDown(VK_MENU, (event->state & GDK_MOD1_MASK) != 0);
    const MessageParam key = KeyCodeOf(event->keyval);
    if (key == 0)
        return FALSE;
    SetKeyDown(key, down);
    CWindow* target = FocusedWindow(widget, static_cast<CWindow*>(data));
    const CMessage message{target->GetHandle(), down ? WM_KEYDOWN : WM_KEYUP, key, 0};
    if (PreTranslateKeyMessage(message))
        return TRUE;
    SendMessage(message.window, message.message, message.wParam, message.lParam);
    return FALSE;
}

// A top-level window paints its client area under the controls: WM_PAINT carries the Cairo
// context of the draw, and the controls are drawn over what the handler leaves.
gboolean OnDrawClient(GtkWidget*, cairo_t* cairo, gpointer data)
{
    auto* window = static_cast<CWindow*>(data);
    SendMessage(window->GetHandle(), WM_PAINT, 0, reinterpret_cast<MessageData>(cairo));
    return FALSE;
}

void OnButtonClicked(GtkButton*, gpointer data)
{
    static_cast<CPushButton*>(data)->Click();
}

// A dialog layout gives an edit box the height of one line of text; the theme's padding and
// minimum height would make the entry taller than its place and cover the row below.
GtkCssProvider* CompactEntryStyle()
{
    static GtkCssProvider* provider = [] {
        GtkCssProvider* css = gtk_css_provider_new();
        gtk_css_provider_load_from_data(css, "entry { min-height: 0; padding-top: 0; padding-bottom: 0; }", -1,
                                        nullptr);
        return css;
    }();
    return provider;
}

// A push button has the height its layout gives it; the theme's minimum height and padding
// would make it taller than its place, down over the control below.
GtkCssProvider* CompactButtonStyle()
{
    static GtkCssProvider* provider = [] {
        GtkCssProvider* css = gtk_css_provider_new();
        gtk_css_provider_load_from_data(css, "button { min-height: 0; padding-top: 0; padding-bottom: 0; }", -1,
                                        nullptr);
        return css;
    }();
    return provider;
}

void OnEntryChanged(GtkEditable* editable, gpointer data)
{
    static_cast<CWindow*>(data)->SetWindowText(Utf8ToAnsiText(gtk_entry_get_text(GTK_ENTRY(editable))));
}

// The client area never scrolls: focusing a control that reaches past its edge would scroll
// the whole content, and the controls would no longer be where the window's layout (and
// every hit test made from it) puts them.
void KeepAtOrigin(GtkAdjustment* adjustment, gpointer)
{
    if (gtk_adjustment_get_value(adjustment) != 0)
        gtk_adjustment_set_value(adjustment, 0);
}

// A right click that no control took opens the window menu. It opens while the click is
// being handled: GTK places a popup only with the event that asked for it.
gboolean OnClientButtonPress(GtkWidget*, GdkEventButton* event, gpointer data)
{
    if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_SECONDARY)
        return FALSE;
    TrackSystemMenu(*static_cast<CWindow*>(data));
    return TRUE;
}

} // namespace

std::string ToGtkText(const std::string& text)
{
    return AnsiToUtf8Text(text);
}

CGtkPeer* CreateGtkPeer(CWindow& window)
{
    auto* peer = new CGtkPeer;
    peer->window = &window;
    window.backendData = peer;
    switch (window.GetKind()) {
    case WindowKind::TopLevel: {
        peer->widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        // The client area scrolls without scroll bars, so children that reach past its
        // edge never make the window grow, as in a dialog of fixed pixel layout.
        GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_EXTERNAL, GTK_POLICY_EXTERNAL);
        for (GtkAdjustment* adjustment : {gtk_scrolled_window_get_hadjustment(GTK_SCROLLED_WINDOW(scroller)),
                                          gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroller))})
            g_signal_connect(adjustment, "value-changed", G_CALLBACK(KeepAtOrigin), nullptr);
        peer->fixed = gtk_fixed_new();
        gtk_container_add(GTK_CONTAINER(scroller), peer->fixed);
        gtk_container_add(GTK_CONTAINER(peer->widget), scroller);
        peer->inner = scroller;
        gtk_widget_show(peer->fixed);
        gtk_widget_show(scroller);
        g_signal_connect(peer->widget, "delete-event", G_CALLBACK(OnDeleteEvent), &window);
        g_signal_connect(peer->widget, "key-press-event", G_CALLBACK(OnKeyEvent), &window);
        g_signal_connect(peer->widget, "key-release-event", G_CALLBACK(OnKeyEvent), &window);
        g_signal_connect(scroller, "size-allocate", G_CALLBACK(OnClientAllocated), &window);
        // Presses that no widget inside took bubble up to the window itself.
        gtk_widget_add_events(peer->widget, GDK_BUTTON_PRESS_MASK);
        g_signal_connect(peer->widget, "button-press-event", G_CALLBACK(OnClientButtonPress), &window);
        g_signal_connect(peer->fixed, "draw", G_CALLBACK(OnDrawClient), &window);
        break;
    }
    case WindowKind::StaticText:
        peer->widget = gtk_label_new("");
        gtk_label_set_xalign(GTK_LABEL(peer->widget), 0.0f);
        gtk_label_set_ellipsize(GTK_LABEL(peer->widget), PANGO_ELLIPSIZE_END);
        break;
    case WindowKind::PushButton:
        peer->widget = gtk_button_new_with_label("");
        gtk_button_set_use_underline(GTK_BUTTON(peer->widget), TRUE);
        gtk_style_context_add_provider(gtk_widget_get_style_context(peer->widget),
                                       GTK_STYLE_PROVIDER(CompactButtonStyle()),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        if (GtkWidget* label = gtk_bin_get_child(GTK_BIN(peer->widget)); label && GTK_IS_LABEL(label))
            gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
        g_signal_connect(peer->widget, "clicked", G_CALLBACK(OnButtonClicked), &window);
        break;
    case WindowKind::ProgressBar:
        peer->widget = gtk_progress_bar_new();
        break;
    case WindowKind::EditBox:
        peer->widget = gtk_entry_new();
        gtk_style_context_add_provider(gtk_widget_get_style_context(peer->widget),
                                       GTK_STYLE_PROVIDER(CompactEntryStyle()),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_signal_connect(peer->widget, "changed", G_CALLBACK(OnEntryChanged), &window);
        break;
    case WindowKind::TreeView:
        CreateGtkTree(*peer, static_cast<CTreeView&>(window));
        break;
    case WindowKind::ControlHost:
        CreateGtkDocumentView(*peer, static_cast<CControlHost&>(window));
        break;
    }
    g_object_ref_sink(peer->widget);
    g_object_set_data(G_OBJECT(peer->widget), "kestrin-window", &window);
    if (CWindow* parent = window.GetParent(); parent && PeerOf(*parent) && PeerOf(*parent)->fixed)
        gtk_fixed_put(GTK_FIXED(PeerOf(*parent)->fixed), peer->widget, 0, 0);
    ApplyText(*peer, window);
    ApplyGeometry(*peer, window);
    if (auto* bar = dynamic_cast<CProgressBar*>(&window))
        ApplyProgress(*peer, *bar);
    gtk_widget_set_sensitive(peer->widget, window.IsWindowEnabled());
    ApplyVisibility(*peer, window);
    return peer;
}

void DestroyGtkPeer(CWindow& window)
{
    CGtkPeer* peer = PeerOf(window);
    if (!peer)
        return;
    window.backendData = nullptr;
    if (window.GetKind() == WindowKind::TreeView)
        DestroyGtkTree(*peer);
    gtk_widget_destroy(peer->widget);
    g_object_unref(peer->widget);
    DestroyGtkDocumentView(*peer);
    delete peer;
}

void UpdateGtkPeer(CWindow& window, int change)
{
    CGtkPeer* peer = PeerOf(window);
    if (!peer)
        return;
    switch (change) {
    case kChangeGeometry:
        ApplyGeometry(*peer, window);
        RefreshGtkDocumentView(*peer, ViewRefresh::KeepPlace);
        break;
    case kChangeText:
        ApplyText(*peer, window);
        break;
    case kChangeVisibility:
        ApplyVisibility(*peer, window);
        RefreshGtkDocumentView(*peer, ViewRefresh::KeepPlace);
        break;
    case kChangeEnabled:
        gtk_widget_set_sensitive(peer->widget, window.IsWindowEnabled());
        break;
    case kChangeStyle:
        if (!window.GetParent())
            ApplyGeometry(*peer, window);
        break;
    case kChangeProgress:
        if (auto* bar = dynamic_cast<CProgressBar*>(&window))
            ApplyProgress(*peer, *bar);
        break;
    case kChangeContent:
        if (peer->documentView)
            RefreshGtkDocumentView(*peer, ViewRefresh::KeepPlace);
        else
            gtk_widget_queue_draw(peer->widget);
        break;
    case kChangePages:
        RefreshGtkDocumentView(*peer, ViewRefresh::RevealCaret);
        break;
    case kChangeRaise:
        if (!window.GetParent())
            gtk_window_present(GTK_WINDOW(peer->widget));
        break;
    case kChangeIcon:
        if (!window.GetParent() && !window.GetIconPath().empty())
            gtk_window_set_icon_from_file(GTK_WINDOW(peer->widget), window.GetIconPath().c_str(), nullptr);
        break;
    case kChangeTreeItems:
    case kChangeTreeItemAdded:
    case kChangeTreeItemExpanded:
    case kChangeTreeSelection:
    case kChangeTreeLook:
    case kChangeTreeScroll:
        if (auto* tree = dynamic_cast<CTreeView*>(&window))
            UpdateGtkTree(*peer, *tree, change);
        break;
    default:
        break;
    }
}
