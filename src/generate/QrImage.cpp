#include "generate/QrImage.h"

#include "generate/ItemLayout.h"
#include "hwp/HwpPrimitives.h"
#include "net/HttpClient.h"
#include "net/PictureFetch.h"
#include "net/ServiceRequests.h"
#include "platform/hwpctrl/Hwpctrl.h"
#include "platform/shell/Shell.h"
#include "storage/ActionLog.h"
#include "storage/Folders.h"
#include "storage/PathNames.h"

#include <thread>

namespace {

// The size of the QR pictures in the document, in millimetres.
constexpr int kQrPictureSize = 9;

} // namespace

std::string GetQrEncoderPath()
{
    return GetInstallFolder() + "/Sigilpress.exe";
}

std::shared_future<void> MakeQrImage(const std::string& text, const std::string& bookFolder)
{
    std::promise<void> ended;
    std::shared_future<void> result = ended.get_future().share();
    // The picture is named after the text, so the text must be one file name.
    if (!IsSafePathComponent(text + ".png")) {
        WriteActionLog("QR code not made: the text cannot name a picture file");
        ended.set_value();
        return result;
    }
    const std::vector<std::string> argv = {GetQrEncoderPath(), "-o", text + ".png", text, bookFolder};
    Result<pid_t> started = SpawnProgram(argv, SpawnWindow::Hidden);
    if (!started) {
        WriteActionLog("QR encoder not started: " + started.GetError().message);
        ended.set_value();
        return result;
    }
    // A detached reaper collects the encoder's exit, so that it does not linger as a zombie,
    // and tells a waiting caller that the encoder is done.
    std::thread([pid = *started, ended = std::move(ended)]() mutable {
        (void)WaitForProgram(pid);
        ended.set_value();
    }).detach();
    return result;
}

void PlaceItemQrImage(CHwpctrl& workControl, uint32_t examKey, int32_t itemPosition)
{
    if (CheckQrImage(examKey) != kTransferOk)
        return;
    if (workControl.GoToField(GetNumberedFieldName("QR_CODE_AREA", itemPosition), kIntoField, kFieldEnd, kKeepFieldText))
        PlaceFloatingPicture(GetQrImageAddress(examKey), kQrPictureSize, kQrPictureSize, workControl);
}
