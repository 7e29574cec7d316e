#pragma once

// Private to the gtk backend: the GTK widgets behind each window.

#include "platform/ui/TreeView.h"
#include "platform/ui/Window.h"

#include <gtk/gtk.h>

#include <map>
#include <string>
#include <vector>

struct CGtkPeer {
    CWindow* window = nullptr;
    GtkWidget* widget = nullptr;   // what sits in the parent's GtkFixed (or the GtkWindow)
    GtkWidget* fixed = nullptr;    // top-level windows: where the children are placed
    GtkWidget* inner = nullptr;    // tree view or drawing area inside their scrolled window
    GtkTreeStore* store = nullptr; // tree views
    bool programmaticSelection = false;
    struct CGtkDocumentView* documentView = nullptr; // control hosts: the pages and the editing
    // Top-level windows: the client sizes that the program asked of GTK and that have not
    // arrived yet (the last one is the one that counts), after the size before them. An
    // allocation of one of these is the program's own resize, not the user's.
    std::vector<CSize> programClientSizes;
    std::map<int, GdkPixbuf*> pixbufs;
    // The row of each tree item, so that adding and expanding touch one row.
    std::map<const CTreeItem*, GtkTreeRowReference*> rows;
};

inline CGtkPeer* PeerOf(const CWindow& window)
{
    return static_cast<CGtkPeer*>(window.backendData);
}

// Converts the program's narrow texts for GTK, which wants UTF-8.
std::string ToGtkText(const std::string& text);

// GTK's own texts in Korean whatever the locale (GtkLanguage.cpp): the first before GTK
// starts, the second after it has set the process locale.
void PreferKoreanGtkTexts();
void KeepKoreanGtkTextsAfterInit();

// Widget construction and updates per kind (GtkWidgets.cpp, GtkTree.cpp).
CGtkPeer* CreateGtkPeer(CWindow& window);
void DestroyGtkPeer(CWindow& window);
void UpdateGtkPeer(CWindow& window, int change);
void CreateGtkTree(CGtkPeer& peer, CTreeView& tree);
void UpdateGtkTree(CGtkPeer& peer, CTreeView& tree, int change);
void DestroyGtkTree(CGtkPeer& peer);
// The view of a control host (GtkDocumentView.cpp): made with its peer, measured again when
// idle after a change, destroyed after its widgets. A change of the pages or the caret
// brings the caret into sight; any other change keeps the place being read.
enum class ViewRefresh { KeepPlace, RevealCaret };
void CreateGtkDocumentView(CGtkPeer& peer, CControlHost& host);
void RefreshGtkDocumentView(CGtkPeer& peer, ViewRefresh refresh);
void DestroyGtkDocumentView(CGtkPeer& peer);
