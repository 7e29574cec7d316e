// The gtk backend's view of an editing control: a tool bar above a scrolled drawing area
// that shows the pages of the host's page source. When the source is also a CPageEditor
// the view is an editor: a blinking caret where the author clicks, selection with the
// pointer and with Shift, keys, typing through the input method (its composing text shown
// at the caret), zoom, and scrolling that keeps the caret in sight. Only the pages that
// show are drawn; the pages are measured again once changes have come to rest, and once
// more when the pages beyond those shown, which the source lays out while the view is idle,
// turn out to have changed in number or size.
//
// After a change of the document or the caret the view brings the caret into sight; after
// a change of its size it keeps the place being read at its top, whatever the scale.
//
// Key presses reach the view after the top-level window's key handler has offered them to
// the pre-translate hook as WM_KEYDOWN: a key that the hook keeps never gets here.

#include "platform/text/Text.h"
#include "platform/ui/GtkPeers.h"
#include "platform/ui/PageEditor.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace {

constexpr double kPageGap = 12.0;
constexpr guint kCaretBlinkMilliseconds = 530;
// How far the caret stays from the view's edges when the view scrolls to it.
constexpr double kCaretMargin = 24.0;
// How long one idle call lays out pages ahead before it lets events in again.
constexpr gint64 kSettleMicroseconds = 8000;

} // namespace

struct CGtkDocumentView {
    CControlHost* host = nullptr;
    GtkWidget* box = nullptr;      // tool bar over the scroller
    GtkWidget* toolBar = nullptr;
    GtkWidget* scroller = nullptr;
    GtkWidget* area = nullptr;
    GtkIMContext* input = nullptr;
    std::vector<std::string> toolCommands;
    std::string preedit;
    guint blinkSource = 0;
    bool caretOn = true;
    bool dragging = false;
    guint refreshSource = 0;
    guint settleSource = 0;
    guint toolBarSource = 0;
    int toolBarWidth = -1; // the width the tool bar was last laid out for
    ViewRefresh refresh = ViewRefresh::KeepPlace; // what the queued measuring does
    // The scrolling that waits for the drawing area's new size, and the place it keeps.
    enum class PendingScroll { None, Caret, Place } pendingScroll = PendingScroll::None;
    struct CReadingPlace {
        int page = -1;
        double offset = 0; // from the page's top to the view's top edge, in points
    } place;
    // The pages as last measured: size in points and top in view pixels, one scale.
    std::vector<CSize> pageSizes;
    std::vector<double> pageTops;
    double scale = 1.0;
    double pagesWidth = 0;
};

namespace {

CPageEditor* EditorOf(const CGtkDocumentView& view)
{
    return dynamic_cast<CPageEditor*>(view.host->GetPageSource());
}

double PageLeft(const CGtkDocumentView& view, int page)
{
    const int width = gtk_widget_get_allocated_width(view.area);
    const double pageWidth = view.pageSizes[page].width * view.scale;
    return std::max(kPageGap, (width - pageWidth) / 2);
}

// The page under a point of the drawing area and the point in that page's points.
bool PointToPage(const CGtkDocumentView& view, double x, double y, int& page, double& pageX, double& pageY)
{
    if (view.pageSizes.empty())
        return false;
    page = 0;
    for (size_t i = 0; i < view.pageTops.size(); ++i) {
        if (y >= view.pageTops[i] - kPageGap / 2)
            page = static_cast<int>(i);
    }
    pageX = (x - PageLeft(view, page)) / view.scale;
    pageY = (y - view.pageTops[page]) / view.scale;
    return true;
}

// The caret's rectangle in drawing-area pixels.
std::optional<GdkRectangle> CaretRectangle(const CGtkDocumentView& view)
{
    CPageEditor* editor = EditorOf(view);
    if (!editor)
        return std::nullopt;
    auto caret = editor->GetCaretBox();
    if (!caret || caret->page < 0 || caret->page >= static_cast<int>(view.pageTops.size()))
        return std::nullopt;
    GdkRectangle rectangle;
    rectangle.x = static_cast<int>(std::floor(PageLeft(view, caret->page) + caret->x * view.scale)) - 1;
    rectangle.y = static_cast<int>(std::floor(view.pageTops[caret->page] + caret->top * view.scale));
    rectangle.width = 3;
    rectangle.height = std::max(4, static_cast<int>(std::ceil(caret->height * view.scale)));
    return rectangle;
}

void QueueCaretDraw(CGtkDocumentView& view)
{
    if (auto rectangle = CaretRectangle(view)) {
        // The composing text is drawn beside the caret: its line is redrawn whole.
        gtk_widget_queue_draw_area(view.area, 0, rectangle->y, gtk_widget_get_allocated_width(view.area),
                                   rectangle->height);
    }
}

gboolean OnCaretBlink(gpointer data)
{
    auto* view = static_cast<CGtkDocumentView*>(data);
    view->caretOn = !view->caretOn;
    QueueCaretDraw(*view);
    return G_SOURCE_CONTINUE;
}

// The caret shows at once after every change and then blinks while the view has focus.
void RestartBlink(CGtkDocumentView& view)
{
    if (view.blinkSource)
        g_source_remove(view.blinkSource);
    view.blinkSource = 0;
    view.caretOn = true;
    if (EditorOf(view) && gtk_widget_has_focus(view.area))
        view.blinkSource = g_timeout_add(kCaretBlinkMilliseconds, OnCaretBlink, &view);
}

void DrawPreedit(cairo_t* cairo, const GdkRectangle& caret, const std::string& preedit)
{
    PangoLayout* layout = pango_cairo_create_layout(cairo);
    PangoFontDescription* font = pango_font_description_from_string("NanumGothic");
    pango_font_description_set_absolute_size(font, std::max(8, caret.height * 3 / 4) * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, preedit.c_str(), -1);
    int width = 0;
    int height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    const double x = caret.x + 1;
    const double y = caret.y + (caret.height - height) / 2.0;
    cairo_set_source_rgb(cairo, 1, 1, 0.85);
    cairo_rectangle(cairo, x, y, width + 2, height);
    cairo_fill(cairo);
    cairo_set_source_rgb(cairo, 0, 0, 0);
    cairo_move_to(cairo, x + 1, y);
    pango_cairo_show_layout(cairo, layout);
    cairo_set_line_width(cairo, 1);
    cairo_move_to(cairo, x, y + height - 0.5);
    cairo_line_to(cairo, x + width + 2, y + height - 0.5);
    cairo_stroke(cairo);
    g_object_unref(layout);
}

gboolean OnDrawPages(GtkWidget* widget, cairo_t* cairo, gpointer data)
{
    auto* view = static_cast<CGtkDocumentView*>(data);
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    cairo_set_source_rgb(cairo, 0.5, 0.5, 0.52);
    cairo_rectangle(cairo, 0, 0, width, height);
    cairo_fill(cairo);
    CPageSource* source = view->host->GetPageSource();
    if (!source)
        return TRUE;
    CPageEditor* editor = EditorOf(*view);
    double clipLeft = 0;
    double clipTop = 0;
    double clipRight = 0;
    double clipBottom = 0;
    cairo_clip_extents(cairo, &clipLeft, &clipTop, &clipRight, &clipBottom);
    for (size_t page = 0; page < view->pageSizes.size(); ++page) {
        const CSize size = view->pageSizes[page];
        const double top = view->pageTops[page];
        const double pageWidth = size.width * view->scale;
        const double pageHeight = size.height * view->scale;
        if (size.width <= 0 || top + pageHeight < clipTop || top > clipBottom)
            continue;
        const double left = PageLeft(*view, static_cast<int>(page));
        cairo_save(cairo);
        cairo_set_source_rgb(cairo, 0.25, 0.25, 0.27);
        cairo_rectangle(cairo, left + 3, top + 3, pageWidth, pageHeight);
        cairo_fill(cairo);
        cairo_set_source_rgb(cairo, 1, 1, 1);
        cairo_rectangle(cairo, left, top, pageWidth, pageHeight);
        cairo_fill(cairo);
        cairo_translate(cairo, left, top);
        cairo_scale(cairo, view->scale, view->scale);
        source->DrawPage(static_cast<int>(page), cairo);
        if (editor) {
            // The selection darkens what it covers, so the text stays readable.
            cairo_set_source_rgba(cairo, 0.15, 0.35, 0.85, 0.3);
            for (const CEditorBox& box : editor->GetSelectionBoxes(static_cast<int>(page)))
                cairo_rectangle(cairo, box.x, box.top, box.width, box.height);
            cairo_fill(cairo);
        }
        cairo_restore(cairo);
    }
    if (editor && gtk_widget_has_focus(widget)) {
        if (auto caret = CaretRectangle(*view)) {
            if (!view->preedit.empty()) {
                DrawPreedit(cairo, *caret, view->preedit);
            } else if (view->caretOn) {
                cairo_set_source_rgb(cairo, 0, 0, 0);
                cairo_rectangle(cairo, caret->x + 1, caret->y, std::max(1.5, view->scale), caret->height);
                cairo_fill(cairo);
            }
        }
    }
    return TRUE;
}

// Scrolls as little as needed to show the caret with a margin; a caret far away brings
// its page's top into view when the caret fits below it, as a jump to a chapter does.
void RevealCaret(CGtkDocumentView& view, int focusPage)
{
    GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(view.scroller));
    const double value = gtk_adjustment_get_value(vertical);
    const double visible = gtk_adjustment_get_page_size(vertical);
    auto caret = CaretRectangle(view);
    if (!caret) {
        if (focusPage >= 0 && focusPage < static_cast<int>(view.pageTops.size()))
            gtk_adjustment_set_value(vertical, view.pageTops[focusPage] - kPageGap);
        return;
    }
    const double top = caret->y;
    const double bottom = caret->y + caret->height;
    if (top >= value && bottom <= value + visible)
        return;
    const bool near = top >= value - visible && bottom <= value + 2 * visible;
    if (near) {
        gtk_adjustment_set_value(vertical, top < value ? top - kCaretMargin : bottom + kCaretMargin - visible);
        return;
    }
    const int page = std::clamp(focusPage, 0, static_cast<int>(view.pageTops.size()) - 1);
    const double pageTop = view.pageTops[page] - kPageGap;
    if (bottom <= pageTop + visible)
        gtk_adjustment_set_value(vertical, pageTop);
    else
        gtk_adjustment_set_value(vertical, top - visible / 3);
}

CGtkDocumentView::CReadingPlace ReadingPlace(const CGtkDocumentView& view)
{
    if (view.pageTops.empty() || view.scale <= 0)
        return {};
    GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(view.scroller));
    const double value = gtk_adjustment_get_value(vertical);
    int page = 0;
    for (size_t i = 0; i < view.pageTops.size(); ++i) {
        if (value >= view.pageTops[i] - kPageGap)
            page = static_cast<int>(i);
    }
    return {page, (value - view.pageTops[page]) / view.scale};
}

void ShowReadingPlace(CGtkDocumentView& view, const CGtkDocumentView::CReadingPlace& place)
{
    if (place.page < 0 || place.page >= static_cast<int>(view.pageTops.size()))
        return;
    GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(view.scroller));
    gtk_adjustment_set_value(vertical, view.pageTops[place.page] + place.offset * view.scale);
}

void ApplyPendingScroll(CGtkDocumentView& view)
{
    const auto pending = std::exchange(view.pendingScroll, CGtkDocumentView::PendingScroll::None);
    if (pending == CGtkDocumentView::PendingScroll::Caret) {
        CPageSource* source = view.host->GetPageSource();
        RevealCaret(view, source ? source->GetFocusPage() : -1);
    } else if (pending == CGtkDocumentView::PendingScroll::Place) {
        ShowReadingPlace(view, view.place);
    }
}

void OnToolClicked(GtkToolButton* button, gpointer data)
{
    auto* view = static_cast<CGtkDocumentView*>(data);
    const char* command = static_cast<const char*>(g_object_get_data(G_OBJECT(button), "command"));
    if (CPageEditor* editor = EditorOf(*view); editor && command)
        editor->RunToolCommand(command);
    gtk_widget_grab_focus(view->area);
}

// The tool bar shows the commands of the tool bars that the program added.
void UpdateToolBar(CGtkDocumentView& view)
{
    CPageEditor* editor = EditorOf(view);
    const std::vector<CEditorTool> tools = editor ? editor->GetToolCommands() : std::vector<CEditorTool>{};
    std::vector<std::string> commands;
    for (const CEditorTool& tool : tools)
        commands.push_back(tool.command);
    if (commands == view.toolCommands)
        return;
    view.toolCommands = commands;
    GList* children = gtk_container_get_children(GTK_CONTAINER(view.toolBar));
    for (GList* child = children; child; child = child->next)
        gtk_widget_destroy(GTK_WIDGET(child->data));
    g_list_free(children);
    for (const CEditorTool& tool : tools) {
        GtkToolItem* button = gtk_tool_button_new(nullptr, tool.label.c_str());
        gtk_tool_item_set_is_important(button, TRUE);
        gtk_widget_set_tooltip_text(GTK_WIDGET(button), tool.label.c_str());
        g_object_set_data_full(G_OBJECT(button), "command", g_strdup(tool.command.c_str()), g_free);
        g_signal_connect(button, "clicked", G_CALLBACK(OnToolClicked), &view);
        gtk_toolbar_insert(GTK_TOOLBAR(view.toolBar), button, -1);
        gtk_widget_show(GTK_WIDGET(button));
    }
    if (tools.empty())
        gtk_widget_hide(view.toolBar);
    else
        gtk_widget_show(view.toolBar);
}

gboolean OnToolBarIdle(gpointer data)
{
    auto* view = static_cast<CGtkDocumentView*>(data);
    view->toolBarSource = 0;
    gtk_widget_queue_resize(view->toolBar);
    return G_SOURCE_REMOVE;
}

// A GTK tool bar shows its overflow button while it is being laid out and gives that button
// its size only when it is laid out again: after a new width it is laid out once more, so
// that the buttons that fit and the overflow button share the width as they should.
void OnToolBarAllocated(GtkWidget*, GdkRectangle* allocation, gpointer data)
{
    auto* view = static_cast<CGtkDocumentView*>(data);
    if (allocation->width == view->toolBarWidth || view->toolBarSource)
        return;
    view->toolBarWidth = allocation->width;
    view->toolBarSource = g_idle_add(OnToolBarIdle, view);
}

// The number of pages the view shows: none while it is hidden.
int ShownPageCount(const CGtkDocumentView& view)
{
    CPageSource* source = view.host->GetPageSource();
    return source && view.host->IsWindowVisible() ? source->GetPageCount() : 0;
}

gboolean OnSettleIdle(gpointer data);

// The drawing area's size follows the pages at the current zoom.
void MeasurePages(CGtkDocumentView& view)
{
    CControlHost& host = *view.host;
    CPageSource* source = host.GetPageSource();
    CPageEditor* editor = EditorOf(view);
    UpdateToolBar(view);
    const int viewWidth = std::max(1, host.GetWindowRect().Width() - 20);
    const CGtkDocumentView::CReadingPlace place = ReadingPlace(view);
    const int pages = ShownPageCount(view);
    view.pageSizes.clear();
    view.pageTops.clear();
    double widest = 1;
    for (int page = 0; page < pages; ++page) {
        view.pageSizes.push_back(source->GetPageSize(page));
        widest = std::max(widest, static_cast<double>(view.pageSizes.back().width));
    }
    const double zoom = editor ? editor->GetZoom() : 0.0;
    view.scale = zoom > 0 ? zoom : std::max(0.05, (viewWidth - 2 * kPageGap) / widest);
    double total = kPageGap;
    for (const CSize& size : view.pageSizes) {
        view.pageTops.push_back(total);
        total += size.height * view.scale + kPageGap;
    }
    view.pagesWidth = widest * view.scale + 2 * kPageGap;
    const int requestWidth = zoom > 0 ? static_cast<int>(std::ceil(view.pagesWidth)) : -1;
    const int requestHeight = static_cast<int>(std::ceil(total));
    int oldWidth = 0;
    int oldHeight = 0;
    gtk_widget_get_size_request(view.area, &oldWidth, &oldHeight);
    gtk_widget_set_size_request(view.area, requestWidth, requestHeight);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(view.scroller), zoom > 0 ? GTK_POLICY_AUTOMATIC : GTK_POLICY_NEVER,
                                   GTK_POLICY_AUTOMATIC);
    gtk_widget_queue_draw(view.area);
    if (editor) {
        editor->SetShownZoom(view.scale);
        if (auto caret = CaretRectangle(view); caret && view.input)
            gtk_im_context_set_cursor_location(view.input, &*caret);
    }
    view.place = place;
    view.pendingScroll = std::exchange(view.refresh, ViewRefresh::KeepPlace) == ViewRefresh::RevealCaret
                             ? CGtkDocumentView::PendingScroll::Caret
                             : CGtkDocumentView::PendingScroll::Place;
    // A new height reaches the scroller when the area is next allocated: scroll after that.
    // Without one, nothing more is coming, so scroll now.
    const bool resized = oldWidth != requestWidth || oldHeight != requestHeight;
    if (!resized && gtk_widget_get_realized(view.area))
        ApplyPendingScroll(view);
    RestartBlink(view);
    // A hidden view shows no pages and leaves the document's layout to those who ask.
    if (pages > 0 && !view.settleSource)
        view.settleSource = g_idle_add(OnSettleIdle, &view);
}

// Whether the pages as the source now counts and sizes them differ from those measured.
bool PagesChanged(const CGtkDocumentView& view)
{
    CPageSource* source = view.host->GetPageSource();
    const int pages = ShownPageCount(view);
    if (pages != static_cast<int>(view.pageSizes.size()))
        return true;
    for (int page = 0; page < pages; ++page) {
        const CSize size = source->GetPageSize(page);
        const CSize& measured = view.pageSizes[static_cast<size_t>(page)];
        if (size.width != measured.width || size.height != measured.height)
            return true;
    }
    return false;
}

// Lays out the pages that a change left for later, a stretch at a time, and measures the
// pages again once they are all laid out, if they came out other than measured.
gboolean OnSettleIdle(gpointer data)
{
    auto* view = static_cast<CGtkDocumentView*>(data);
    CPageSource* source = view->host->GetPageSource();
    const gint64 until = g_get_monotonic_time() + kSettleMicroseconds;
    bool settled = !source;
    while (!settled && g_get_monotonic_time() < until)
        settled = source->SettlePages();
    if (!settled)
        return G_SOURCE_CONTINUE;
    view->settleSource = 0;
    if (source && PagesChanged(*view))
        MeasurePages(*view);
    return G_SOURCE_REMOVE;
}

void OnAreaAllocated(GtkWidget*, GdkRectangle*, gpointer data)
{
    ApplyPendingScroll(*static_cast<CGtkDocumentView*>(data));
}

gboolean OnPagesIdle(gpointer data)
{
    auto* view = static_cast<CGtkDocumentView*>(data);
    view->refreshSource = 0;
    MeasurePages(*view);
    return G_SOURCE_REMOVE;
}

std::optional<EditorKey> EditorKeyOf(guint keyval)
{
    switch (keyval) {
    case GDK_KEY_Left: case GDK_KEY_KP_Left: return EditorKey::Left;
    case GDK_KEY_Right: case GDK_KEY_KP_Right: return EditorKey::Right;
    case GDK_KEY_Up: case GDK_KEY_KP_Up: return EditorKey::Up;
    case GDK_KEY_Down: case GDK_KEY_KP_Down: return EditorKey::Down;
    case GDK_KEY_Home: case GDK_KEY_KP_Home: return EditorKey::Home;
    case GDK_KEY_End: case GDK_KEY_KP_End: return EditorKey::End;
    case GDK_KEY_Page_Up: case GDK_KEY_KP_Page_Up: return EditorKey::PageUp;
    case GDK_KEY_Page_Down: case GDK_KEY_KP_Page_Down: return EditorKey::PageDown;
    case GDK_KEY_Return: case GDK_KEY_KP_Enter: return EditorKey::Enter;
    case GDK_KEY_BackSpace: return EditorKey::Backspace;
    case GDK_KEY_Delete: case GDK_KEY_KP_Delete: return EditorKey::Delete;
    case GDK_KEY_Tab: return EditorKey::Tab;
    default: return std::nullopt;
    }
}

gboolean OnAreaKey(GtkWidget*, GdkEventKey* event, gpointer data)
{
    auto* view = static_cast<CGtkDocumentView*>(data);
    CPageEditor* editor = EditorOf(*view);
    if (!editor)
        return FALSE;
    const CEditorModifiers modifiers{(event->state & GDK_SHIFT_MASK) != 0, (event->state & GDK_CONTROL_MASK) != 0};
    const auto key = EditorKeyOf(event->keyval);
    if (event->type == GDK_KEY_PRESS && modifiers.control) {
        if (key)
            return editor->PressKey(*key, modifiers) ? TRUE : FALSE;
        const guint32 code = gdk_keyval_to_unicode(gdk_keyval_to_lower(event->keyval));
        if (code > 0x20 && code < 0x7F)
            return editor->PressShortcut(static_cast<char>(code), modifiers) ? TRUE : FALSE;
        return FALSE;
    }
    if (view->input && gtk_im_context_filter_keypress(view->input, event))
        return TRUE;
    if (event->type != GDK_KEY_PRESS || !key)
        return FALSE;
    editor->PressKey(*key, modifiers);
    return TRUE;
}

void OnInputCommit(GtkIMContext*, const char* text, gpointer data)
{
    auto* view = static_cast<CGtkDocumentView*>(data);
    if (CPageEditor* editor = EditorOf(*view); editor && text)
        editor->TypeText(text);
}

void OnInputPreedit(GtkIMContext* input, gpointer data)
{
    auto* view = static_cast<CGtkDocumentView*>(data);
    gchar* text = nullptr;
    gtk_im_context_get_preedit_string(input, &text, nullptr, nullptr);
    view->preedit = text ? text : "";
    g_free(text);
    QueueCaretDraw(*view);
}

gboolean OnAreaButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer data)
{
    auto* view = static_cast<CGtkDocumentView*>(data);
    gtk_widget_grab_focus(widget);
    CPageEditor* editor = EditorOf(*view);
    int page = 0;
    double x = 0;
    double y = 0;
    if (!editor || event->button != GDK_BUTTON_PRIMARY || event->type != GDK_BUTTON_PRESS ||
        !PointToPage(*view, event->x, event->y, page, x, y))
        return FALSE;
    if (view->input)
        gtk_im_context_reset(view->input);
    editor->PressPointer(page, x, y,
                         (event->state & GDK_SHIFT_MASK) ? EditorPointer::Extend : EditorPointer::Place);
    view->dragging = true;
    return TRUE;
}

gboolean OnAreaMotion(GtkWidget*, GdkEventMotion* event, gpointer data)
{
    auto* view = static_cast<CGtkDocumentView*>(data);
    CPageEditor* editor = EditorOf(*view);
    int page = 0;
    double x = 0;
    double y = 0;
    if (!editor || !view->dragging || !(event->state & GDK_BUTTON1_MASK) ||
        !PointToPage(*view, event->x, event->y, page, x, y))
        return FALSE;
    editor->DragPointer(page, x, y);
    return TRUE;
}

gboolean OnAreaButtonRelease(GtkWidget*, GdkEventButton* event, gpointer data)
{
    auto* view = static_cast<CGtkDocumentView*>(data);
    if (event->button == GDK_BUTTON_PRIMARY)
        view->dragging = false;
    return FALSE;
}

gboolean OnAreaFocus(GtkWidget*, GdkEventFocus* event, gpointer data)
{
    auto* view = static_cast<CGtkDocumentView*>(data);
    if (view->input) {
        if (event->in)
            gtk_im_context_focus_in(view->input);
        else
            gtk_im_context_focus_out(view->input);
    }
    RestartBlink(*view);
    gtk_widget_queue_draw(view->area);
    return FALSE;
}

void OnAreaRealize(GtkWidget* widget, gpointer data)
{
    auto* view = static_cast<CGtkDocumentView*>(data);
    if (view->input)
        gtk_im_context_set_client_window(view->input, gtk_widget_get_window(widget));
}

void OnAreaUnrealize(GtkWidget*, gpointer data)
{
    auto* view = static_cast<CGtkDocumentView*>(data);
    if (view->input)
        gtk_im_context_set_client_window(view->input, nullptr);
}

} // namespace

void CreateGtkDocumentView(CGtkPeer& peer, CControlHost& host)
{
    auto* view = new CGtkDocumentView;
    view->host = &host;
    peer.documentView = view;
    view->box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    // A GTK tool bar: the buttons that do not fit the view's width go into its overflow menu.
    view->toolBar = gtk_toolbar_new();
    gtk_toolbar_set_style(GTK_TOOLBAR(view->toolBar), GTK_TOOLBAR_TEXT);
    gtk_toolbar_set_show_arrow(GTK_TOOLBAR(view->toolBar), TRUE);
    view->scroller = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(view->scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    view->area = gtk_drawing_area_new();
    gtk_widget_set_can_focus(view->area, TRUE);
    gtk_widget_add_events(view->area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_BUTTON1_MOTION_MASK |
                                          GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK);
    gtk_container_add(GTK_CONTAINER(view->scroller), view->area);
    gtk_box_pack_start(GTK_BOX(view->box), view->toolBar, FALSE, FALSE, 0);
    g_signal_connect(view->toolBar, "size-allocate", G_CALLBACK(OnToolBarAllocated), view);
    gtk_box_pack_start(GTK_BOX(view->box), view->scroller, TRUE, TRUE, 0);
    gtk_widget_show(view->area);
    gtk_widget_show(view->scroller);
    view->input = gtk_im_multicontext_new();
    g_signal_connect(view->input, "commit", G_CALLBACK(OnInputCommit), view);
    g_signal_connect(view->input, "preedit-changed", G_CALLBACK(OnInputPreedit), view);
    g_signal_connect(view->input, "preedit-end", G_CALLBACK(OnInputPreedit), view);
    g_signal_connect(view->area, "draw", G_CALLBACK(OnDrawPages), view);
    g_signal_connect(view->area, "size-allocate", G_CALLBACK(OnAreaAllocated), view);
    g_signal_connect(view->area, "key-press-event", G_CALLBACK(OnAreaKey), view);
    g_signal_connect(view->area, "key-release-event", G_CALLBACK(OnAreaKey), view);
    g_signal_connect(view->area, "button-press-event", G_CALLBACK(OnAreaButtonPress), view);
    g_signal_connect(view->area, "button-release-event", G_CALLBACK(OnAreaButtonRelease), view);
    g_signal_connect(view->area, "motion-notify-event", G_CALLBACK(OnAreaMotion), view);
    g_signal_connect(view->area, "focus-in-event", G_CALLBACK(OnAreaFocus), view);
    g_signal_connect(view->area, "focus-out-event", G_CALLBACK(OnAreaFocus), view);
    g_signal_connect(view->area, "realize", G_CALLBACK(OnAreaRealize), view);
    g_signal_connect(view->area, "unrealize", G_CALLBACK(OnAreaUnrealize), view);
    peer.widget = view->box;
    peer.inner = view->area;
}

void RefreshGtkDocumentView(CGtkPeer& peer, ViewRefresh refresh)
{
    CGtkDocumentView* view = peer.documentView;
    if (!view)
        return;
    if (refresh == ViewRefresh::RevealCaret)
        view->refresh = ViewRefresh::RevealCaret;
    if (!view->refreshSource)
        view->refreshSource = g_idle_add(OnPagesIdle, view);
}

void DestroyGtkDocumentView(CGtkPeer& peer)
{
    CGtkDocumentView* view = peer.documentView;
    if (!view)
        return;
    peer.documentView = nullptr;
    if (view->refreshSource)
        g_source_remove(view->refreshSource);
    if (view->settleSource)
        g_source_remove(view->settleSource);
    if (view->toolBarSource)
        g_source_remove(view->toolBarSource);
    if (view->blinkSource)
        g_source_remove(view->blinkSource);
    if (view->input) {
        gtk_im_context_set_client_window(view->input, nullptr);
        g_object_unref(view->input);
    }
    delete view;
}
