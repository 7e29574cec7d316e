/*
 * Runs the main dialog in one of two modes, chosen in OnInitDialog by whether the launch block can
 * be opened. In batch mode the block's text is the document path: it is opened and converted
 * beside itself, then the program quits, and OnWindowPosChanging keeps the window hidden
 * throughout. In manual mode the open button loads a document into the control, and the convert
 * button converts it into the folder typed in the dialog. m_document carries the outcome of the
 * last open into every conversion.
 */
#include "converter/TessalyDlg.h"

#include "converter/AboutDlg.h"
#include "converter/ConvertFirstPage.h"
#include "converter/TessalyNames.h"
#include "converter/TessalyResources.h"
#include "hwp/HwpPrimitives.h"
#include "platform/kernel/SharedBlock.h"
#include "platform/text/Text.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menu.h"

CTessalyDlg::CTessalyDlg() : CDialog(MakeTessalyDialogTemplate())
{
}

MessageResult CTessalyDlg::WindowProc(uint32_t message, MessageParam wParam, MessageData lParam)
{
    switch (message) {
    // The base handler runs first, so the show bit set by OnWindowPosChanging is the one left in
    // the position.
    case WM_WINDOWPOSCHANGING: {
        const MessageResult result = CDialog::WindowProc(message, wParam, lParam);
        OnWindowPosChanging(*reinterpret_cast<CWindowPos*>(lParam));
        return result;
    }
    case WM_SYSCOMMAND:
        OnSysCommand(wParam);
        return 0;
    case WM_QUERYDRAGICON:
        return IDI_TESSALY;
    case WM_COMMAND:
        // Only the two buttons are handled; every other command is swallowed, returning 0 without
        // reaching the base handler.
        if (CommandId(wParam) == IDC_OPEN_BUTTON)
            OnOpenButton();
        else if (CommandId(wParam) == IDC_CONVERT_BUTTON)
            OnConvertButton();
        return 0;
    default:
        return CDialog::WindowProc(message, wParam, lParam);
    }
}

bool CTessalyDlg::OnInitDialog()
{
    CMenu& systemMenu = GetSystemMenu();
    systemMenu.AppendMenu(CMenuItem{0, "", false});
    systemMenu.AppendMenu(CMenuItem{IDM_ABOUTBOX, Utf8ToAnsiText(kAboutMenuText), false});
    SetIconPath(GetTessalyIconPath());
    SetUpControl();

    // The block's presence alone picks the mode. Without it the dialog is manual (flag 1). With
    // it, the block's text is converted at once, during initialisation.
    auto block = CSharedBlock::Open(kTessalyBlockName);
    if (!block) {
        m_showFlag = 1;
        return true;
    }
    m_showFlag = 0;
    RunBatch(block->ReadText());
    return true;
}

void CTessalyDlg::SetUpControl()
{
    // The host reads its pages through m_pages, which asks m_control; the callback refreshes the
    // host each time the control's document changes.
    if (auto* host = dynamic_cast<CControlHost*>(GetDlgItem(IDC_HWP_CONTROL)))
        host->SetPageSource(&m_pages);
    m_control.SetDocumentChangedCallback([this] {
        if (auto* host = dynamic_cast<CControlHost*>(GetDlgItem(IDC_HWP_CONTROL)))
            host->RefreshPages();
    });
    // The results are not looked at: a control that refuses one still opens and renders.
    (void)m_control.AttachPathModule("FilePathCheckDLL", "FilePathCheckerModule");
    for (const char* toolBar : {"TOOLBAR_MENU", "TOOLBAR_STANDARD", "TOOLBAR_DRAW"})
        (void)m_control.AddToolBar(-1, toolBar);
    (void)m_control.SetToolBarVisible(1);
    // A parameter set the control does not hand out is skipped, and its settings are then not
    // applied.
    if (CHwpSetPtr view = m_control.NewParameterSet("ViewProperties")) {
        view->PutItemValue("ZoomType", CHwpVariant(int32_t{0}));
        view->PutItemValue("ZoomRatio", CHwpVariant(int32_t{110}));
        m_control.SetViewSettings(view);
    }
    if (CHwpSetPtr engine = m_control.NewParameterSet("EngineProperties")) {
        engine->PutItemValue("ShowGuildLines", CHwpVariant(int32_t{1}));
        m_control.SetEngineSettings(engine);
    }
}

void CTessalyDlg::RunBatch(const std::string& documentPath)
{
    // A document that cannot be opened is reported by the conversion, which then fails.
    OpenInControl(documentPath);
    (void)ConvertFirstPage(m_control, m_document, GetImageFolder(documentPath), SplitDocumentPath(documentPath).fileName);
    // The quit is posted whatever the conversion returned, so a failed batch run still exits with
    // kBatchQuitCode.
    PostQuitMessage(kBatchQuitCode);
}

void CTessalyDlg::OnWindowPosChanging(CWindowPos& position) const
{
    // This runs on every position change, so a batch-mode window cannot be shown by a later move
    // or resize.
    if (m_showFlag == 1)
        position.flags |= SWP_SHOWWINDOW;
    else
        position.flags &= ~SWP_SHOWWINDOW;
}

void CTessalyDlg::OnSysCommand(MessageParam command)
{
    if ((command & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
        return;
    }
    // Every other system command goes to the base handler unchanged.
    CDialog::WindowProc(WM_SYSCOMMAND, command, 0);
}

void CTessalyDlg::OpenInControl(const std::string& path)
{
    // A document that cannot be opened leaves nothing to convert, whatever the control
    // held before.
    m_document = m_control.OpenDocument(path, "", kDocumentOptions) ? DocumentInControl::Opened : DocumentInControl::None;
}

void CTessalyDlg::OnOpenButton()
{
    CFileDialogRequest request;
    request.kind = FileDialogKind::Open;
    request.filters = {{"HWP FILE (*.hwp)", "*.hwp"}};
    // A cancelled dialog changes nothing: the path box and the document in the control stay as
    // they were.
    const std::optional<std::string> path = ShowFileDialog(request);
    if (!path)
        return;
    if (CWindow* pathEdit = GetDlgItem(IDC_PATH_EDIT))
        pathEdit->SetWindowText(*path);
    OpenInControl(*path);
    // The folder box is filled only when empty, so a folder typed earlier survives. The filled
    // folder keeps its trailing '/', which JoinImagePath accepts.
    CWindow* folderEdit = GetDlgItem(IDC_FOLDER_EDIT);
    if (folderEdit && folderEdit->GetWindowText().empty())
        folderEdit->SetWindowText(SplitDocumentPath(*path).directory);
}

void CTessalyDlg::OnConvertButton()
{
    const CWindow* pathEdit = GetDlgItem(IDC_PATH_EDIT);
    const CWindow* folderEdit = GetDlgItem(IDC_FOLDER_EDIT);
    // The name comes from the path box's text, not from the open document, so an edited path names
    // the picture of whatever the control last opened.
    const std::string documentName = SplitDocumentPath(pathEdit ? pathEdit->GetWindowText() : "").fileName;
    const std::string imageFolder = folderEdit ? folderEdit->GetWindowText() : "";
    // An empty folder is refused here, although ConvertFirstPage would take it as the current
    // folder.
    if (imageFolder.empty()) {
        ShowMessageBox(Utf8ToAnsiText(kNoImageFolderText), MessageBoxButtons::Ok);
        return;
    }
    // Failures show their own message inside ConvertFirstPage, so only success is reported here.
    if (ConvertFirstPage(m_control, m_document, imageFolder, documentName) == 1)
        ShowMessageBox(Utf8ToAnsiText(kImageSavedText), MessageBoxButtons::Ok);
}
