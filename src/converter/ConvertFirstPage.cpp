#include "converter/ConvertFirstPage.h"

#include "converter/TessalyNames.h"
#include "converter/TessalyResources.h"
#include "platform/hwpctrl/Hwpctrl.h"
#include "platform/imaging/Image.h"
#include "platform/text/Text.h"
#include "platform/ui/Dialogs.h"

#include <cstdio>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kDotsPerInch = 96;
constexpr int kBitmapBitsPerPixel = 24;

void ShowMessage(const char* utf8Text)
{
    ShowMessageBox(Utf8ToAnsiText(utf8Text), MessageBoxButtons::Ok);
}

// The bitmap lives beside the picture for the length of one conversion. A file that
// already carries its name is somebody's own and is neither overwritten nor deleted: the
// bitmap then takes a fresh name of its own beside it.
std::optional<std::string> ReserveBitmapPath(const std::string& folder, const std::string& baseName)
{
    const std::string preferred = JoinImagePath(folder, baseName, ".bmp");
    struct stat info {};
    if (::lstat(preferred.c_str(), &info) != 0)
        return preferred;
    std::string pattern = JoinImagePath(folder, baseName, ".XXXXXX.bmp");
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = ::mkstemps(buffer.data(), 4);
    if (fd < 0)
        return std::nullopt;
    ::close(fd);
    return std::string(buffer.data());
}

// Deletes the bitmap when the conversion is over, whichever way it ended.
class CBitmapFile {
public:
    explicit CBitmapFile(std::string path) : m_path(std::move(path)) {}
    ~CBitmapFile() { std::remove(m_path.c_str()); }
    CBitmapFile(const CBitmapFile&) = delete;
    CBitmapFile& operator=(const CBitmapFile&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// The page drawn onto a fresh 32-bit picture of its size, saved as PNG.
Result<void> SavePageAsPicture(const CImage& page, const std::string& picturePath)
{
    auto picture = CImage::CreateBlank(page.GetWidth(), page.GetHeight());
    if (!picture)
        return picture.GetError();
    picture->DrawImage(page, 0, 0, page.GetWidth(), page.GetHeight());
    return picture->SavePng(picturePath);
}

} // namespace

int ConvertFirstPage(CHwpctrl& control, DocumentInControl document, const std::string& imageFolder,
                     const std::string& documentName)
{
    const std::string baseName = RemoveHwpExtension(documentName);
    const std::string picturePath = JoinImagePath(imageFolder, baseName, ".png");
    const std::optional<std::string> reserved = ReserveBitmapPath(imageFolder, baseName);
    if (!reserved) {
        ShowMessage(kConvertFailedText);
        return 0;
    }
    const CBitmapFile bitmap(*reserved);

    if (document == DocumentInControl::None ||
        !control.RenderPageImage(bitmap.Path(), 0, kDotsPerInch, kBitmapBitsPerPixel, "bmp")) {
        ShowMessage(kConvertFailedText);
        return 0;
    }
    auto page = CImage::CreateFromBmpFile(bitmap.Path());
    if (!page) {
        ShowMessage(kBitmapNullText);
        return 0;
    }
    if (auto saved = SavePageAsPicture(*page, picturePath); !saved) {
        // Without the picture there is nothing to report as saved.
        std::fprintf(stderr, "tessaly: %s: %s\n", picturePath.c_str(), saved.GetError().message.c_str());
        ShowMessage(kConvertFailedText);
        return 0;
    }
    return 1;
}
