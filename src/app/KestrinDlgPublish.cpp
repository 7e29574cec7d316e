#include "app/KestrinDlg.h"

#include "book/BookKinds.h"
#include "net/ServiceRequests.h"
#include "publish/Export.h"
#include "publish/Upload.h"
#include "storage/ActionLog.h"
#include "storage/CodePage.h"
#include "storage/FileSystem.h"
#include "storage/Folders.h"
#include "storage/PackedFiles.h"
#include "platform/ui/Dialogs.h"

#include <algorithm>
#include <functional>
#include <list>
#include <vector>

namespace {

// The control versions above this one write PDF; older ones export page pictures.
constexpr int32_t kPdfControlVersion = 0x8000000;

// The chapters that go into the upload bundle: those stored or reopened in this run, then
// every other chapter of the tree whose packed file is in the book folder. A run that found
// the packed book opens no chapter, so without the tree the bundle of such a run would hold
// none of them, and the book folder would be removed after uploading an empty book.
std::vector<std::string> GetBundleChapters(const std::list<std::string>& storedChapters, const CChapterTreeCtrl* tree,
                                           const std::string& bookFolder)
{
    std::vector<std::string> names(storedChapters.begin(), storedChapters.end());
    std::function<void(const CTreeItem*)> visit = [&](const CTreeItem* item) {
        for (; item; item = tree->GetNextSiblingItem(item)) {
            const CChapterInfo* entry = CChapterTreeCtrl::GetEntry(item);
            if (entry && !entry->fileName.empty() && entry->kind != kKindBookRoot && entry->kind != kKindSmallUnit &&
                entry->kind != kKindAnswerSheet &&
                std::find(names.begin(), names.end(), entry->fileName) == names.end() &&
                FileExists(GetPackedChapterPath(bookFolder, entry->fileName)))
                names.push_back(entry->fileName);
            visit(tree->GetChildItem(item));
        }
    };
    if (tree)
        visit(tree->GetRootItem());
    return names;
}

} // namespace

void CKestrinDlg::OnSaveButton()
{
    // What the tree has selected. Without a selection, the current chapter, and in
    // "create_chapter" mode, whose one chapter has no tree item, that chapter.
    CChapterInfo* entry = m_state.currentChapter ? m_state.currentChapter : m_state.untreedChapter.get();
    if (m_state.tree && m_state.tree->GetSelectedItem())
        entry = CChapterTreeCtrl::GetEntry(m_state.tree->GetSelectedItem());
    if (!entry)
        return;
    const CLaunchValues& values = m_state.run.launch;
    if (entry->kind == kKindBookRoot) {
        const bool exported = m_viewControl.ControlVersion() > kPdfControlVersion
                                  ? ExportPdf(m_viewControl, values.bookTitle)
                                  : ExportPageImages(m_viewControl, values.bookTitle);
        if (exported)
            ReportSaveCount(values.bookCode);
        return;
    }
    if (entry->kind == kKindAnswer)
        return;
    SaveCurrentChapter();
    if (values.mode == "create_chapter" || values.mode == "modify_chapter")
        PostMessage(GetHandle(), WM_CLOSE);
}

void CKestrinDlg::OnSaveAndUploadButton()
{
    if (IsUploadRunning()) {
        WriteActionLog(Utf8ToAnsi("업로드 중에는 다시 업로드하지 않습니다."));
        return;
    }
    // The upload removes the book folder: unsaved edits in the view are settled first, and a
    // cancel keeps the book as it is.
    if (OfferToSaveViewChapter(m_state, m_viewControl) == UnsavedEdits::Cancelled)
        return;
    const CLaunchValues& values = m_state.run.launch;
    const std::string& bookFolder = m_state.run.bookFolder;
    std::vector<std::string> answerFileNames;
    for (const auto& answer : m_state.answerEntries)
        answerFileNames.push_back(answer->fileName);
    const std::string bundlePath =
        MakeUploadBundle(GetBundleChapters(m_state.storedChapters, m_state.tree, bookFolder), bookFolder,
                         m_state.run.backupFolder, values.bookCode, static_cast<int32_t>(values.updateVersion),
                         answerFileNames);
    if (bundlePath.empty()) {
        ShowMessageBox(Utf8ToAnsi("스마트북 파일을 압축하는 과정에서 오류가 발생하였습니다."), MessageBoxButtons::Ok);
        return;
    }
    const auto pageCount = static_cast<uint32_t>(m_viewControl.DocumentPageCount());
    const CUploadIdentity identity{values.clgNo, values.priNo, values.bookCode,
                                   static_cast<int32_t>(values.updateVersion)};
    if (!StartUpload(bundlePath, pageCount, identity))
        return;
    ClearFolder(bookFolder, ClearMode::RemoveFolder);
    WriteActionLog(Utf8ToAnsi("업로드를 마쳐 교재 폴더를 지우고 끝냅니다."));
    PostQuitMessage(0);
}

void CKestrinDlg::OnPrintButton()
{
    // The control prints only through this button: its own print command stays locked
    // otherwise.
    m_viewControl.SetCommandLock("Print", 0);
    const bool printed = m_viewControl.SendToPrinter();
    m_viewControl.SetCommandLock("Print", 1);
    WriteActionLog(Utf8ToAnsi(printed ? "인쇄했습니다." : "인쇄하지 않았습니다."));
    ReportPrintCount(m_state.run.launch.bookCode);
}
