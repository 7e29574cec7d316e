#pragma once

// What the exam and test section builders, the item layout and the answer sheets work with:
// the main window's state, the run's values, its two editing controls, the download jobs of
// the section being built, and the chapter-store and QR steps they hand their results to.
// The main window makes one context and binds the hooks to the chapter store and the QR code
// steps; the builders run on the user-interface thread inside the per-chapter message and
// use nothing else of the window.

#include "generate/GenerationState.h"
#include "net/DownloadJobs.h"

#include <cstdint>
#include <functional>
#include <string>

class CHwpctrl;

struct CSectionContext {
    CSectionContext(CMainWindowState& windowState, CHwpctrl& work, CHwpctrl& view)
        : state(windowState), run(windowState.run), workControl(work), viewControl(view)
    {
    }
    CSectionContext(const CSectionContext&) = delete;
    CSectionContext& operator=(const CSectionContext&) = delete;

    CMainWindowState& state;
    // The run's values (launch values, book folder, school); the window fills them at start-up.
    const CRunValues& run;
    // The hidden control that every chapter is built in.
    CHwpctrl& workControl;
    // The visible control; the reopening of a chapter in the single-chapter modes uses it.
    CHwpctrl& viewControl;

    // The jobs of the one section being built: filled at its start, read by the downloads,
    // the layout and the answer sheet, and emptied before the builder returns.
    CExamJobList examJobs;
    CTextJobList passageJobs;

    // Saves the control's document as the chapter `fileName` of the book folder, packs it and
    // records it as stored in this run; the control is reset afterwards.
    std::function<void(const std::string& fileName, CHwpctrl& control)> storeChapter;
    // Saves and packs the control's document as the answer chapter "{sectionFileName}_answer";
    // the stored-chapter list is not changed.
    std::function<void(const std::string& sectionFileName, CHwpctrl& control)> storeAnswerChapter;
    // Opens the packed chapter `fileName` again (in the work control in the book modes) and
    // records it as stored; nothing happens when it cannot be unpacked.
    std::function<void(const std::string& fileName, const std::string& mode, const std::string& extraText)>
        openExistingChapter;
    // Places the item's QR picture into "QR_CODE_AREA{{itemPosition}}" of the work control's
    // document when the file server has one.
    std::function<void(uint32_t examKey, int32_t itemPosition)> placeItemQrImage;
};
