#pragma once

// The context every builder of a run works in: the section builders' context, with its hooks
// bound to the chapter store and the QR placing, and what the front matter, the unit chapters
// and the book assembly need besides (showing the view control). The main window owns one.

#include "generate/SectionContext.h"
#include "tree/ChapterStore.h"

#include "platform/Result.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct CBuildContext : CSectionContext {
    // showView shows the view control in the window; it may be empty (no window). Both
    // controls get FetchDocumentPicture as their picture fetcher.
    CBuildContext(CMainWindowState& windowState, CHwpctrl& work, CHwpctrl& view, std::function<void()> showView);

    CChapterStoreTarget store;
};

// The bytes of a picture that a document names: web addresses (the items' QR pictures)
// through the network client, anything else as a local file (the cover's QR picture).
Result<std::vector<uint8_t>> FetchDocumentPicture(const std::string& address);
