#include "app/KestrinDlg.h"

#include "app/LaunchBlock.h"
#include "app/LaunchValues.h"
#include "book/BookDescription.h"
#include "generate/BookAssembly.h"
#include "generate/Generation.h"
#include "hwp/HwpPrimitives.h"
#include "net/ServiceRequests.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/UiBackend.h"
#include "storage/ActionLog.h"
#include "storage/CodePage.h"
#include "storage/FileSystem.h"
#include "storage/Folders.h"
#include "storage/PathNames.h"
#include "tree/ChapterTree.h"

#include <cstdio>
#include <filesystem>

CKestrinDlg::CKestrinDlg() : CDialog(MakeKestrinDialogTemplate())
{
    m_state.jumpToBookmark = [this](const std::string& bookmark) { ShowChapterInView(bookmark); };
    m_state.buildContext = &m_buildContext;
    m_state.progress = this;
}

CKestrinDlg::~CKestrinDlg()
{
    if (m_keyFilterInstalled)
        SetPreTranslateHook(nullptr);
    m_clipboardGuard.Leave();
}

std::unique_ptr<CWindow> CKestrinDlg::MakeControl(const CDialogItemTemplate& item)
{
    if (item.id == IDC_CHAPTER_TREE)
        return std::make_unique<CChapterTreeCtrl>();
    return CDialog::MakeControl(item);
}

MessageResult CKestrinDlg::WindowProc(uint32_t message, MessageParam wParam, MessageData lParam)
{
    switch (message) {
    case WM_BUILD_CHAPTER:
        return OnBuildChapter(m_state, wParam, lParam);
    case WM_SET_LAYOUT:
        SetLayout(wParam);
        return 0;
    case WM_ASSEMBLE_BOOK:
        OnAssembleBook(wParam);
        return 0;
    case WM_SET_CHAPTER_COUNT:
        OnSetChapterCount(m_state, static_cast<int32_t>(wParam));
        return 0;
    case WM_SIZE:
        OnSize();
        return 0;
    case WM_GETMINMAXINFO:
        OnGetMinMaxInfo(*reinterpret_cast<CMinMaxInfo*>(lParam));
        return 0;
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_QUERYDRAGICON:
        return IDI_KESTRIN;
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_COMMAND:
        OnCommand(CommandId(wParam));
        return 0;
    case WM_NOTIFY:
        return OnNotify(*reinterpret_cast<const CNotifyHeader*>(lParam));
    case WM_DRAWCLIPBOARD:
        m_clipboardGuard.OnDrawClipboard();
        return 0;
    case WM_CHANGECBCHAIN:
        m_clipboardGuard.OnChangeChain(static_cast<WindowHandle>(wParam), static_cast<WindowHandle>(lParam));
        return CDialog::WindowProc(message, wParam, lParam);
    default:
        return CDialog::WindowProc(message, wParam, lParam);
    }
}

void CKestrinDlg::BindControls()
{
    m_state.mainWindow = GetHandle();
    m_state.tree = dynamic_cast<CChapterTreeCtrl*>(Control(IDC_CHAPTER_TREE));
    if (auto* view = dynamic_cast<CControlHost*>(Control(IDC_VIEW_CONTROL)))
        view->SetPageSource(&m_viewPages);
}

namespace {

void ShowOnBar(CWindow* control, int32_t percent)
{
    if (auto* bar = dynamic_cast<CProgressBar*>(control)) {
        bar->SetRange(0, 100);
        bar->SetPos(percent);
    }
}

} // namespace

void CKestrinDlg::ShowChapterSteps(int32_t percent)
{
    ShowOnBar(Control(IDC_CHAPTER_PROGRESS), percent);
}

void CKestrinDlg::ShowRunChapters(int32_t percent)
{
    ShowOnBar(Control(IDC_RUN_PROGRESS), percent);
}

void CKestrinDlg::ShowStatus(const std::string& text)
{
    if (CWindow* status = Control(IDC_STATUS_TEXT))
        status->SetWindowText(text);
}

std::string CKestrinDlg::GetStatusText() const
{
    const CWindow* status = Control(IDC_STATUS_TEXT);
    return status ? status->GetWindowText() : std::string();
}

bool CKestrinDlg::StartMainWindow()
{
    BindControls();
    SetIconPath(GetIconFolder() + "/" + std::to_string(IDI_KESTRIN) + ".png");

    // Backups last one run: the previous run's are dropped before anything else.
    ClearFolder(GetBackupRoot(), ClearMode::RemoveFolder);
    m_state.startupComplete->store(1);
    m_state.startupComplete->notify_all();
    EnableActionLog();
    SetMessageLogSink([](const std::string& text) { WriteActionLog(text); });
    WriteActionLog(Utf8ToAnsi("화면: ") + std::string(GetUiBackendName()));

    if (m_state.tree)
        SetUpChapterTree(*m_state.tree, GetIconFolder());
    SetUpEditingControls();
    // The control's print dialog is modal to this window, as every dialog of the program is.
    m_viewControl.SetPrintParentWindow(GetNativeTopLevel(*this));
    // Copies and pastes go through the guard: the window watches the clipboard and filters
    // the keys of itself and its children.
    m_clipboardGuard.Join(GetHandle());
    SetPreTranslateHook([this](const CMessage& message) { return FilterKeyMessage(message); });
    m_keyFilterInstalled = true;

    const LaunchReadOutcome launch = ReadLaunchParameters(m_state.run.launch);
    if (launch.result == LaunchReadResult::Missing) {
        FailStartup(Utf8ToAnsi("공유메모리를 읽어오지 못했습니다."));
        return true;
    }
    if (launch.result == LaunchReadResult::TooFewFields) {
        char message[160];
        std::snprintf(message, sizeof message,
                      "실행 정보가 올바르지 않습니다. 8개 항목 중 %zu개만 전달되었습니다.", launch.fieldCount);
        FailStartup(Utf8ToAnsi(message));
        return true;
    }

    const CLaunchValues& values = m_state.run.launch;
    WriteActionLog(DescribeLaunchValues(values));

    // The book code names the book folder, which the upload later removes whole: a code
    // that is not one plain folder name must never reach a path.
    if (!IsSafePathComponent(values.bookCode)) {
        WriteActionLog(Utf8ToAnsi("사용할 수 없는 교재 코드: [") + ShowValueInLog(values.bookCode) + "]");
        FailStartup(Utf8ToAnsi("교재 코드가 올바르지 않아 스마트북을 만들 수 없습니다."));
        return true;
    }

    // The book description's start-up asks the web service for the school of the book.
    m_descriptionPath = LocateBookDescription(m_state.run, &RequestSchoolInfo);
    m_state.bookFilePresent = FileExists(m_state.run.bookFolder + "/" + values.bookCode + ".qxb");
    StartGeneration(m_state, m_descriptionPath);
    return true;
}

void CKestrinDlg::SetUpEditingControls()
{
    // The results of these operations are not looked at: a control that refuses one still
    // edits and shows documents.
    for (CHwpctrl* control : {&m_workControl, &m_viewControl})
        (void)control->AttachPathModule("FilePathCheckDLL", "FilePathCheckerModule");
    for (int id : {IDC_WORK_CONTROL, IDC_VIEW_CONTROL}) {
        if (CWindow* control = Control(id))
            control->ShowWindow(ShowCommand::Hide);
    }
    (void)m_viewControl.AddToolBar(-1, "TOOLBAR_MENU");
    (void)m_viewControl.AddToolBar(-1, "TOOLBAR_STANDARD");
    (void)m_viewControl.SetToolBarVisible(1);
    // The view fits the page to its width.
    CHwpSetPtr viewProperties = m_viewControl.NewParameterSet("ViewProperties");
    if (viewProperties) {
        viewProperties->PutItemValue("ZoomType", CHwpVariant(int32_t{2}));
        m_viewControl.SetViewSettings(viewProperties);
    }
    // Printing goes through the program's own print command, not the control's.
    m_viewControl.SetCommandLock("Print", 1);
    m_viewControl.SetCommandLock("PrintToImage", 1);
    // The control's own paste would put the desktop clipboard's text in past the guard; it is
    // unlocked only for the guarded paste of another program's text.
    m_viewControl.SetCommandLock("Paste", 1);
    m_viewControl.SetClipboardReader([] { return GetClipboardText(); });
    m_viewControl.SetDocumentChangedCallback([this] {
        if (auto* view = dynamic_cast<CControlHost*>(Control(IDC_VIEW_CONTROL)))
            view->RefreshPages();
    });
}

void CKestrinDlg::FailStartup(const std::string& message)
{
    ShowMessageBox(message, MessageBoxButtons::Ok);
    PostQuitMessage(0);
}

void CKestrinDlg::OnClose()
{
    // Closing destroys the entries and lists a run is filling, so a close that arrives
    // while a run is under way (through the progress pump) waits until the run has ended.
    if (m_state.runActive) {
        m_state.closePending = true;
        WriteActionLog(Utf8ToAnsi("생성 중에는 창을 닫을 수 없어, 생성이 끝난 뒤 닫습니다."));
        return;
    }
    // Unsaved edits in the view are offered for saving; a cancel keeps the window open.
    if (OfferToSaveViewChapter(m_state, m_viewControl) == UnsavedEdits::Cancelled)
        return;
    const size_t cleared = m_state.tree ? ClearChapterTree(*m_state.tree) : 0;
    if (cleared == 0 && m_state.currentChapter) {
        m_state.untreedChapter.reset();
    }
    m_state.currentChapter = nullptr;
    if (m_state.answerMode != 0)
        m_state.answerEntries.clear();
    m_state.storedChapters.clear();
    std::error_code ignored;
    std::filesystem::remove(GetWorkRoot() + "/itempool/ExamFile", ignored);
    m_clipboardGuard.Leave();
    if (m_keyFilterInstalled) {
        SetPreTranslateHook(nullptr);
        m_keyFilterInstalled = false;
    }
    EndDialog(IDCANCEL);
}

void CKestrinDlg::OnAssembleBook(MessageParam progressFlag)
{
    AssembleBook(m_buildContext, static_cast<int32_t>(progressFlag));
    SetViewContent(m_state, &m_viewControl, ""); // the view shows the book now, read only
    if (auto* view = dynamic_cast<CControlHost*>(Control(IDC_VIEW_CONTROL)))
        view->RefreshPages();
}

void CKestrinDlg::ShowViewControl()
{
    if (CWindow* view = Control(IDC_VIEW_CONTROL)) {
        view->ShowWindow(ShowCommand::Show);
        if (auto* host = dynamic_cast<CControlHost*>(view))
            host->RefreshPages();
    }
}

void CKestrinDlg::OnCommand(int id)
{
    // The commands edit, save or rebuild chapters: none may run inside a run's progress
    // pump, where the builders are half-way through their chapter.
    if (m_state.runActive) {
        WriteActionLog(Utf8ToAnsi("생성 중에는 명령 ") + std::to_string(id) + Utf8ToAnsi("을(를) 처리하지 않습니다."));
        return;
    }
    switch (id) {
    case IDC_SAVE_BUTTON:
        OnSaveButton();
        return;
    case IDC_UPLOAD_BUTTON:
        OnSaveAndUploadButton();
        return;
    case IDC_PRINT_BUTTON:
        OnPrintButton();
        return;
    case ID_CHAPTER_EDIT:
        EditCurrentChapter();
        return;
    case ID_CHAPTER_SAVE:
        SaveCurrentChapter();
        return;
    case ID_CHAPTER_REGENERATE:
        RegenerateCurrentChapter(RegenerateCommand::Menu);
        return;
    case IDC_REGENERATE_BUTTON:
        RegenerateCurrentChapter(RegenerateCommand::Button);
        return;
    default:
        break;
    }
    WriteActionLog(Utf8ToAnsi("알 수 없는 명령 ") + std::to_string(id));
}

MessageResult CKestrinDlg::OnNotify(const CNotifyHeader& header)
{
    if (header.id != IDC_CHAPTER_TREE)
        return 0;
    if (header.code == TVN_SELCHANGED)
        OnChapterSelectionChanged(m_state, reinterpret_cast<const CTreeSelectionNotify&>(header));
    else if (header.code == NM_RCLICK)
        OnChapterTreeRightClick(m_state, *this);
    return 0;
}

void CKestrinDlg::ShowChapterInView(const std::string& bookmark)
{
    JumpToBookmark(bookmark, m_viewControl);
    if (auto* view = dynamic_cast<CControlHost*>(Control(IDC_VIEW_CONTROL)))
        view->RefreshPages();
}
