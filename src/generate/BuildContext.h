#pragma once

// The context every builder of a run works in: the section builders' context, with its hooks
// bound to the chapter store and the QR placing, and what the front matter, the unit chapters
// and the book assembly need besides (showing the view control). The main window owns one.

#include "generate/SectionContext.h"
#include "tree/ChapterStore.h"

#include <functional>

struct CBuildContext : CSectionContext {
    // showView shows the view control in the window; it may be empty (no window).
    CBuildContext(CMainWindowState& windowState, CHwpctrl& work, CHwpctrl& view, std::function<void()> showView);

    CChapterStoreTarget store;
};
