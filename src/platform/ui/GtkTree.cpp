// The gtk backend's tree view: a GtkTreeView over a GtkTreeStore that is rebuilt from the
// model's items whenever they change (chapter trees hold a few hundred items at most).
// The user's selection and right clicks go back to the CTreeView, which notifies its parent.

#include "platform/ui/Desktop.h"
#include "platform/ui/GtkPeers.h"

#include <functional>

namespace {

// The store's columns, in the order given to gtk_tree_store_new in CreateGtkTree: the icon pixbuf,
// the UTF-8 label, and a raw pointer to the CTreeItem that the row shows. The store does not own
// that item.
enum TreeColumn { kColumnIcon, kColumnText, kColumnItem, kColumnCount };

// Icons are loaded at this square size. HitTestWidget also uses it as the width of the icon in
// front of each label.
constexpr int kIconSize = 16;

// Loads each image index once and keeps it in peer.pixbufs. A failed load is cached as nullptr, so
// it is not retried until the cache is cleared on kChangeTreeLook. A missing image list or an
// index out of range returns nullptr without touching the cache.
GdkPixbuf* ImageOf(CGtkPeer& peer, const CTreeView& tree, int index)
{
    const CImageList* images = tree.GetImageList();
    if (!images || index < 0 || index >= images->GetImageCount())
        return nullptr;
    auto found = peer.pixbufs.find(index);
    if (found != peer.pixbufs.end())
        return found->second;
    GdkPixbuf* pixbuf =
        gdk_pixbuf_new_from_file_at_size(images->GetIconPath(index).c_str(), kIconSize, kIconSize, nullptr);
    peer.pixbufs[index] = pixbuf;
    return pixbuf;
}

// Frees every row reference and empties the map. The tree rebuild calls it before it clears the
// store, so that no entry is left pointing at a removed row.
void ForgetRows(CGtkPeer& peer)
{
    for (auto& [item, row] : peer.rows)
        gtk_tree_row_reference_free(row);
    peer.rows.clear();
}

// Returns false for an item that never got a row. It also returns false when the reference's path
// is gone, which happens when its row was removed from the store.
bool FindRow(CGtkPeer& peer, const CTreeItem* item, GtkTreeIter& iter)
{
    auto found = peer.rows.find(item);
    if (found == peer.rows.end())
        return false;
    GtkTreePath* path = gtk_tree_row_reference_get_path(found->second);
    const bool valid = path && gtk_tree_model_get_iter(GTK_TREE_MODEL(peer.store), &iter, path);
    if (path)
        gtk_tree_path_free(path);
    return valid;
}

// Besides filling the columns, this records a row reference keyed by the item. FindRow can then
// reach the row for a later addition or expansion without walking the whole model.
void AppendRow(CGtkPeer& peer, const CTreeView& tree, const CTreeItem& item, GtkTreeIter* parent, GtkTreeIter& iter)
{
    gtk_tree_store_append(peer.store, &iter, parent);
    const std::string text = ToGtkText(item.GetText());
    gtk_tree_store_set(peer.store, &iter, kColumnIcon, ImageOf(peer, tree, item.GetImage()), kColumnText,
                       text.c_str(), kColumnItem, &item, -1);
    GtkTreePath* path = gtk_tree_model_get_path(GTK_TREE_MODEL(peer.store), &iter);
    peer.rows[&item] = gtk_tree_row_reference_new(GTK_TREE_MODEL(peer.store), path);
    gtk_tree_path_free(path);
}

// Adds rows depth first. Each item's children are appended under the iterator that was just filled
// for that item.
void AddItems(CGtkPeer& peer, const CTreeView& tree, const std::vector<std::unique_ptr<CTreeItem>>& items,
              GtkTreeIter* parent)
{
    for (const auto& item : items) {
        GtkTreeIter iter;
        AppendRow(peer, tree, *item, parent, iter);
        AddItems(peer, tree, item->GetChildren(), &iter);
    }
}

// Does nothing for an item without a row. FALSE expands only this row, not its descendants.
void ExpandRow(CGtkPeer& peer, const CTreeItem* item)
{
    GtkTreeIter iter;
    if (!FindRow(peer, item, iter))
        return;
    GtkTreePath* path = gtk_tree_model_get_path(GTK_TREE_MODEL(peer.store), &iter);
    gtk_tree_view_expand_row(GTK_TREE_VIEW(peer.inner), path, FALSE);
    gtk_tree_path_free(path);
}

// Calls the visitor with each row's iterator and item, depth first; stops on true.
bool VisitRows(GtkTreeModel* model, GtkTreeIter* parent,
               const std::function<bool(GtkTreeIter&, CTreeItem*)>& visit)
{
    GtkTreeIter iter;
    if (!gtk_tree_model_iter_children(model, &iter, parent))
        return false;
    do {
        CTreeItem* item = nullptr;
        gtk_tree_model_get(model, &iter, kColumnItem, &item, -1);
        // A row is visited before its children, so ApplyExpansion expands a parent before it
        // reaches any of its descendants.
        if (visit(iter, item) || VisitRows(model, &iter, visit))
            return true;
    } while (gtk_tree_model_iter_next(model, &iter));
    return false;
}

// Expands every row whose item reports IsExpanded. Rows with a null item pointer are skipped. The
// visitor always returns false, so every row is walked.
void ApplyExpansion(CGtkPeer& peer)
{
    GtkTreeModel* model = GTK_TREE_MODEL(peer.store);
    VisitRows(model, nullptr, [&](GtkTreeIter& iter, CTreeItem* item) {
        if (item && item->IsExpanded()) {
            GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
            gtk_tree_view_expand_row(GTK_TREE_VIEW(peer.inner), path, FALSE);
            gtk_tree_path_free(path);
        }
        return false;
    });
}

// unselect_all and select_iter both emit the selection's "changed" signal. While the flag is set,
// OnSelectionChanged ignores those signals, so the model is not told of a user selection it made
// itself. Without the flag it would first get nullptr and then its own item back.
void ApplySelection(CGtkPeer& peer, const CTreeView& tree)
{
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(peer.inner));
    peer.programmaticSelection = true;
    gtk_tree_selection_unselect_all(selection);
    if (CTreeItem* selected = tree.GetSelectedItem()) {
        VisitRows(GTK_TREE_MODEL(peer.store), nullptr, [&](GtkTreeIter& iter, CTreeItem* item) {
            if (item != selected)
                return false;
            gtk_tree_selection_select_iter(selection, &iter);
            return true;
        });
    }
    peer.programmaticSelection = false;
}

// Reports the selected row's item, or nullptr when nothing is selected. If the peer has already
// been detached from the window, nothing is reported.
void OnSelectionChanged(GtkTreeSelection* selection, gpointer data)
{
    auto* tree = static_cast<CTreeView*>(data);
    CGtkPeer* peer = PeerOf(*tree);
    if (!peer || peer->programmaticSelection)
        return;
    GtkTreeModel* model = nullptr;
    GtkTreeIter iter;
    CTreeItem* item = nullptr;
    if (gtk_tree_selection_get_selected(selection, &model, &iter))
        gtk_tree_model_get(model, &iter, kColumnItem, &item, -1);
    tree->OnUserSelection(item);
}

// Only a single press of button 3 is taken. Double presses and the other buttons go on to GTK.
// Returning TRUE stops GTK from moving the selection itself.
gboolean OnButtonPress(GtkWidget*, GdkEventButton* event, gpointer data)
{
    if (event->type != GDK_BUTTON_PRESS || event->button != 3)
        return FALSE;
    auto* tree = static_cast<CTreeView*>(data);
    tree->RightClick();
    return TRUE; // the right click selects through its own hit test
}

// The hit test in the tree's client pixels (the scrolled window's), asked of the widget.
CTreeHit HitTestWidget(const CTreeView& tree, CPoint point)
{
    CGtkPeer* peer = PeerOf(tree);
    if (!peer)
        return CTreeHit{};
    int viewX = 0;
    int viewY = 0;
    // Moves the point from the scrolled window into the tree view's own coordinates. If GTK cannot
    // translate it, the result is an empty hit.
    if (!gtk_widget_translate_coordinates(peer->widget, peer->inner, point.x, point.y, &viewX, &viewY))
        return CTreeHit{};
    int binX = 0;
    int binY = 0;
    // gtk_tree_view_get_path_at_pos works in bin window coordinates, so the point is converted
    // once more.
    gtk_tree_view_convert_widget_to_bin_window_coords(GTK_TREE_VIEW(peer->inner), viewX, viewY, &binX, &binY);
    GtkTreePath* path = nullptr;
    GtkTreeViewColumn* column = nullptr;
    if (!gtk_tree_view_get_path_at_pos(GTK_TREE_VIEW(peer->inner), binX, binY, &path, &column, nullptr, nullptr))
        return CTreeHit{};
    GtkTreeIter iter;
    CTreeItem* item = nullptr;
    if (gtk_tree_model_get_iter(GTK_TREE_MODEL(peer->store), &iter, path))
        gtk_tree_model_get(GTK_TREE_MODEL(peer->store), &iter, kColumnItem, &item, -1);
    GdkRectangle cell;
    gtk_tree_view_get_cell_area(GTK_TREE_VIEW(peer->inner), path, column, &cell);
    gtk_tree_path_free(path);
    if (!item)
        return CTreeHit{};
    // Anything left of the cell area counts as indentation, which includes the expander.
    if (binX < cell.x)
        return CTreeHit{item, TreeHitPart::Indent};
    PangoLayout* layout = gtk_widget_create_pango_layout(peer->inner, ToGtkText(item->GetText()).c_str());
    int labelWidth = 0;
    pango_layout_get_pixel_size(layout, &labelWidth, nullptr);
    g_object_unref(layout);
    // The parts follow each other from cell.x: the icon, 8 more pixels, then the measured label.
    // For example, with cell.x 40 and a label 60 pixels wide, 40 to 55 is Icon, 56 to 123 is
    // Label, and 124 onwards is Right.
    if (binX < cell.x + kIconSize)
        return CTreeHit{item, TreeHitPart::Icon};
    if (binX < cell.x + kIconSize + 8 + labelWidth)
        return CTreeHit{item, TreeHitPart::Label};
    return CTreeHit{item, TreeHitPart::Right};
}

// For a tree, peer.widget is the scrolled window (see CreateGtkTree), so this is the vertical
// scroll position of the rows.
GtkAdjustment* VerticalAdjustment(const CGtkPeer& peer)
{
    return gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(peer.widget));
}

// Returns 0 when the tree has no peer. The adjustment's double value is truncated to whole pixels.
int ReadScrollPosition(const CTreeView& tree)
{
    CGtkPeer* peer = PeerOf(tree);
    return peer ? static_cast<int>(gtk_adjustment_get_value(VerticalAdjustment(*peer))) : 0;
}

} // namespace

// peer.store keeps the reference from gtk_tree_store_new, and DestroyGtkTree releases it. The tree
// view holds its own reference to the model.
void CreateGtkTree(CGtkPeer& peer, CTreeView& tree)
{
    peer.widget = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(peer.widget), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(peer.widget), GTK_SHADOW_IN);
    peer.store = gtk_tree_store_new(kColumnCount, GDK_TYPE_PIXBUF, G_TYPE_STRING, G_TYPE_POINTER);
    peer.inner = gtk_tree_view_new_with_model(GTK_TREE_MODEL(peer.store));
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(peer.inner), FALSE);
    gtk_tree_view_set_enable_tree_lines(GTK_TREE_VIEW(peer.inner), (tree.GetStyle() & TVS_HASLINES) != 0);
    gtk_tree_view_set_show_expanders(GTK_TREE_VIEW(peer.inner), (tree.GetStyle() & TVS_HASBUTTONS) != 0);

    GtkTreeViewColumn* column = gtk_tree_view_column_new();
    GtkCellRenderer* icon = gtk_cell_renderer_pixbuf_new();
    GtkCellRenderer* text = gtk_cell_renderer_text_new();
    gtk_tree_view_column_pack_start(column, icon, FALSE);
    gtk_tree_view_column_pack_start(column, text, TRUE);
    gtk_tree_view_column_add_attribute(column, icon, "pixbuf", kColumnIcon);
    gtk_tree_view_column_add_attribute(column, text, "text", kColumnText);
    gtk_tree_view_append_column(GTK_TREE_VIEW(peer.inner), column);
    // The text renderer is kept on the widget so that UpdateGtkTree can later set the row height
    // on it.
    g_object_set_data(G_OBJECT(peer.inner), "kestrin-text-renderer", text);

    gtk_container_add(GTK_CONTAINER(peer.widget), peer.inner);
    gtk_widget_show(peer.inner);
    // Both callbacks get the CTreeView itself as their data. OnSelectionChanged checks for a
    // detached peer before it uses the tree.
    g_signal_connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(peer.inner)), "changed",
                     G_CALLBACK(OnSelectionChanged), &tree);
    g_signal_connect(peer.inner, "button-press-event", G_CALLBACK(OnButtonPress), &tree);
    tree.SetHitTester(HitTestWidget);
    tree.SetScrollReader(ReadScrollPosition);
}

// Some changes fall through to others. A look change turns into a full rebuild after dropping the
// cached icons. An addition whose parent has no row also becomes a full rebuild.
void UpdateGtkTree(CGtkPeer& peer, CTreeView& tree, int change)
{
    if (change == kChangeTreeLook) {
        auto* text = static_cast<GtkCellRenderer*>(g_object_get_data(G_OBJECT(peer.inner), "kestrin-text-renderer"));
        // A width of -1 leaves the width free; only the row height follows the tree's item height.
        gtk_cell_renderer_set_fixed_size(text, -1, tree.GetItemHeight());
        // The image list may have changed: load the pictures again with the rows.
        for (auto& [index, pixbuf] : peer.pixbufs) {
            if (pixbuf)
                g_object_unref(pixbuf);
        }
        peer.pixbufs.clear();
        change = kChangeTreeItems;
    }
    if (change == kChangeTreeItemAdded) {
        const CTreeItem* item = tree.GetLastChangedItem();
        GtkTreeIter parent;
        // nested is true only when the parent's row is found. A top-level item is appended at the
        // root. A child whose parent has no row is not placed; it falls through to the full
        // rebuild instead.
        const bool nested = item && item->GetParent() && FindRow(peer, item->GetParent(), parent);
        if (item && (nested || !item->GetParent())) {
            GtkTreeIter iter;
            peer.programmaticSelection = true;
            AppendRow(peer, tree, *item, nested ? &parent : nullptr, iter);
            peer.programmaticSelection = false;
            return;
        }
        change = kChangeTreeItems;
    }
    if (change == kChangeTreeItemExpanded) {
        ExpandRow(peer, tree.GetLastChangedItem());
        return;
    }
    if (change == kChangeTreeScroll) {
        // The rows stay; only the part of them that the scrolled window shows moves.
        gtk_adjustment_set_value(VerticalAdjustment(peer), tree.GetRequestedScrollPosition());
        return;
    }
    if (change == kChangeTreeItems) {
        // Clearing the store drops any selected row and emits "changed", so the flag covers the
        // clear and the refill. Expansion is restored before the model's selection is applied
        // again.
        peer.programmaticSelection = true;
        ForgetRows(peer);
        gtk_tree_store_clear(peer.store);
        AddItems(peer, tree, tree.GetTopItems(), nullptr);
        peer.programmaticSelection = false;
        ApplyExpansion(peer);
        ApplySelection(peer, tree);
    } else if (change == kChangeTreeSelection) {
        ApplySelection(peer, tree);
    }
}

// Called by DestroyGtkPeer before the widget is destroyed. It releases the row references, the
// cached pixbufs and the peer's reference to the store, and leaves store null.
void DestroyGtkTree(CGtkPeer& peer)
{
    ForgetRows(peer);
    for (auto& [index, pixbuf] : peer.pixbufs) {
        if (pixbuf)
            g_object_unref(pixbuf);
    }
    peer.pixbufs.clear();
    if (peer.store)
        g_object_unref(peer.store);
    peer.store = nullptr;
}
