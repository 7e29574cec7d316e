#include "publish/Export.h"

#include "platform/hwpctrl/Hwpctrl.h"
#include "platform/imaging/Image.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Dialogs.h"
#include "storage/ActionLog.h"
#include "storage/CodePage.h"
#include "storage/FileSystem.h"
#include "storage/PathNames.h"

#include <filesystem>
#include <optional>

namespace {

constexpr int kPageImageDotsPerInch = 180;
constexpr int kPageImageBitsPerPixel = 24;

std::optional<std::string> AskSavePath(const std::string& bookTitle, const std::string& filterName,
                                       const std::string& pattern)
{
    CFileDialogRequest request;
    request.kind = FileDialogKind::Save;
    request.initialName = bookTitle;
    request.filters = {{filterName, pattern}};
    // The export replaces an existing file of the chosen name without asking.
    request.overwritePrompt = OverwritePrompt::None;
    return ShowFileDialog(request);
}

// Removes every occurrence of the part.
std::string RemoveAll(std::string text, const std::string& part)
{
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at))
        text.erase(at, part.size());
    return text;
}

// The folder of the chosen file with its trailing separator; a name chosen without a folder
// part stands in the current folder.
std::string GetChosenFolder(const std::string& chosenPath)
{
    const std::string folder = GetFolderPart(chosenPath);
    if (!folder.empty())
        return folder;
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    return error ? std::string("./") : current.string() + "/";
}

void ShowFailure(const char* utf8Text)
{
    ShowMessageBox(Utf8ToAnsi(utf8Text), MessageBoxButtons::Ok);
}

} // namespace

bool ExportPdf(CHwpctrl& view, const std::string& bookTitle)
{
    std::optional<std::string> chosen = AskSavePath(bookTitle, "PDF Files(*.pdf)", "*.pdf");
    if (!chosen)
        return false;
    CWaitCursor waitCursor;
    std::string path = *chosen;
    if (path.find(".pdf") == std::string::npos)
        path += ".pdf";
    if (!view.SaveDocumentAs(path, "PDF", "")) {
        ShowFailure("PDF 파일로 저장하는데 실패하였습니다.");
        return false;
    }
    return true;
}

bool ExportPageImages(CHwpctrl& view, const std::string& bookTitle)
{
    std::optional<std::string> chosen = AskSavePath(bookTitle, "Image Files(*.jpg)", "*.jpg");
    if (!chosen)
        return false;
    CWaitCursor waitCursor;
    std::string path = *chosen;
    if (path.find(".jpg") == std::string::npos)
        path += ".jpg";
    // The pictures go into a folder named after the book title beside the chosen file. The
    // title comes from the launch values: one that is not a plain folder name must not lead
    // the pictures out of the chosen folder, so they then go into that folder itself.
    const std::string chosenFolder = GetChosenFolder(path);
    std::string folder = chosenFolder + bookTitle;
    if (!IsSafePathComponent(bookTitle)) {
        WriteActionLog(Utf8ToAnsi("그림 폴더로 쓸 수 없는 교재 제목: [") + ShowValueInLog(bookTitle) + "]");
        folder = chosenFolder;
    }
    MakeFolderTree(folder);
    const std::string baseName = RemoveAll(GetFileNamePart(path), ".jpg");
    if (RenderPagesToImages(view, folder, baseName) < 1) {
        ShowFailure("jpg 파일로 저장하는데 실패하였습니다.");
        return false;
    }
    return true;
}

int RenderPagesToImages(CHwpctrl& view, const std::string& folder, const std::string& baseName)
{
    const int32_t pageCount = view.DocumentPageCount();
    for (int32_t page = 0; page < pageCount; ++page) {
        const std::string stem = folder + "/" + baseName + "_" + std::to_string(page + 1);
        const std::string bmpPath = stem + ".bmp";
        if (!view.RenderPageImage(bmpPath, page, kPageImageDotsPerInch, kPageImageBitsPerPixel, "bmp")) {
            ShowFailure("문제지파일을 이미지파일로 변환하는데 실패하였습니다.");
            break;
        }
        Result<CImage> image = CImage::CreateFromBmpFile(bmpPath);
        if (!image) {
            ShowFailure("BMP 파일 로드에 실패하였습니다.");
            break;
        }
        if (!image->SavePng(stem + ".jpg")) {
            ShowFailure("BMP 파일을 PNG 파일로 변환하는데 실패하였습니다.");
            break;
        }
        std::error_code ignored;
        std::filesystem::remove(bmpPath, ignored);
    }
    return pageCount;
}
