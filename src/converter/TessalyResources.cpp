/*
 * Builds the main dialog's and the about box's templates and the window icon's path from the ids
 * and texts declared in TessalyResources.h.
 */
#include "converter/TessalyResources.h"

#include "platform/shell/Shell.h"
#include "platform/text/Text.h"

CDialogTemplate MakeTessalyDialogTemplate()
{
    CDialogTemplate dialog;
    dialog.resourceId = IDD_TESSALY_DIALOG;
    // The caption is used as given, without the code page conversion the other texts receive.
    dialog.caption = kTessalyCaption;
    dialog.width = 597;
    dialog.height = 521;
    dialog.fontName = "MS Shell Dlg";
    dialog.fontPoints = 9;
    // Unlike the about box, the main dialog has a minimise box.
    dialog.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME | DS_SHELLFONT;
    // CTessalyDlg finds these items by id: the two edit boxes are read and filled by the button
    // handlers, and the control host is wired to the pages in SetUpControl.
    dialog.items = {
        {IDC_PATH_LABEL, WindowKind::StaticText, Utf8ToAnsiText("한글파일 경로 :"), 7, 9, 60, 8, WS_VISIBLE},
        {IDC_PATH_EDIT, WindowKind::EditBox, "", 70, 7, 380, 12, WS_VISIBLE},
        {IDC_OPEN_BUTTON, WindowKind::PushButton, Utf8ToAnsiText("파일열기"), 455, 6, 60, 14, WS_VISIBLE},
        {IDC_FOLDER_LABEL, WindowKind::StaticText, Utf8ToAnsiText("이미지저장 경로 :"), 7, 23, 60, 8, WS_VISIBLE},
        {IDC_FOLDER_EDIT, WindowKind::EditBox, "", 70, 21, 380, 12, WS_VISIBLE},
        {IDC_CONVERT_BUTTON, WindowKind::PushButton, Utf8ToAnsiText("이미지 변환"), 455, 20, 60, 14, WS_VISIBLE},
        {IDC_HWP_CONTROL, WindowKind::ControlHost, "", 7, 36, 583, 478, WS_VISIBLE},
    };
    return dialog;
}

CDialogTemplate MakeAboutDialogTemplate()
{
    CDialogTemplate dialog;
    dialog.resourceId = IDD_ABOUTBOX;
    dialog.caption = Utf8ToAnsiText(kAboutCaption);
    dialog.width = 170;
    dialog.height = 62;
    dialog.fontName = "MS Shell Dlg";
    dialog.fontPoints = 9;
    dialog.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SHELLFONT;
    // The about box holds only its text and an IDOK button.
    dialog.items = {
        {IDC_ABOUT_TEXT, WindowKind::StaticText, Utf8ToAnsiText(kAboutText), 42, 14, 114, 8, WS_VISIBLE},
        {IDOK, WindowKind::PushButton, Utf8ToAnsiText("확인"), 113, 41, 50, 14, WS_VISIBLE},
    };
    return dialog;
}

std::string GetTessalyIconPath()
{
    // The ".." is kept in the returned string as written, not resolved.
    return GetExecutableFolder() + "/../share/tessaly/icons/" + std::to_string(IDI_TESSALY) + ".png";
}
