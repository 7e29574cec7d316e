/*
 * Binds each section hook to this context's chapter store or QR placing, and gives both controls
 * one picture fetcher. FetchDocumentPicture picks the network or the local disk by the address's
 * scheme.
 */
#include "generate/BuildContext.h"

#include "generate/QrImage.h"
#include "net/PictureFetch.h"
#include "platform/hwpctrl/Hwpctrl.h"

CBuildContext::CBuildContext(CMainWindowState& windowState, CHwpctrl& work, CHwpctrl& view,
                             std::function<void()> showView)
    : CSectionContext(windowState, work, view)
{
    work.SetPictureFetcher(FetchDocumentPicture);
    view.SetPictureFetcher(FetchDocumentPicture);
    store.run = &windowState.run;
    store.workControl = &work;
    store.viewControl = &view;
    store.showViewControl = std::move(showView);
    store.storedChapters = &windowState.storedChapters;

    // The hooks capture this, so they are valid only while the context lives. The store fields are
    // set before the hooks are bound.
    storeChapter = [this](const std::string& fileName, CHwpctrl& control) { StoreChapter(store, fileName, control); };
    storeAnswerChapter = [this](const std::string& sectionFileName, CHwpctrl& control) {
        StoreAnswerChapter(store, sectionFileName, control);
    };
    openExistingChapter = [this](const std::string& fileName, const std::string& mode, const std::string& extraText) {
        OpenExistingChapter(store, fileName, mode, extraText);
    };
    placeItemQrImage = [this](uint32_t examKey, int32_t itemPosition) {
        PlaceItemQrImage(workControl, examKey, itemPosition);
    };
}

Result<std::vector<uint8_t>> FetchDocumentPicture(const std::string& address)
{
    if (address.starts_with("http://") || address.starts_with("https://"))
        return FetchPictureFromAddress(address);
    return ReadLocalPicture(address);
}
