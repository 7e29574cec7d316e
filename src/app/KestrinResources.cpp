/*
 * Builds the main window's dialog template, registers the chapter tree's context menu and locates
 * the icon files. The template describes the small progress window: both progress bars and the
 * title and status texts are visible. The buttons carry no WS_VISIBLE style, and the tree and view
 * are 7 by 7 placeholders until SetWorkingLayout shows and moves them. Every Korean text is
 * converted from UTF-8 to the program's narrow code page before it goes into a resource.
 */
#include "app/KestrinResources.h"

#include "platform/shell/Shell.h"
#include "platform/ui/Menu.h"
#include "storage/CodePage.h"

CDialogTemplate MakeKestrinDialogTemplate()
{
    // Texts are resources in the program's narrow code page.
    const std::string generating = Utf8ToAnsi("스마트북을 생성중입니다...");
    CDialogTemplate dialog;
    dialog.resourceId = IDD_KESTRIN_DIALOG;
    dialog.caption = Utf8ToAnsi(kMainWindowCaption);
    dialog.width = 137;
    dialog.height = 66;
    dialog.fontName = "MS Shell Dlg";
    dialog.fontPoints = 9;
    dialog.style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CAPTION | DS_MODALFRAME | DS_SHELLFONT;
    // Each item is a control of the template. Its rectangles are only starting values, because
    // both layouts move the controls they show.
    dialog.items = {
        {IDC_CHAPTER_PROGRESS, WindowKind::ProgressBar, "", 11, 38, 116, 8, WS_VISIBLE},
        {IDC_RUN_PROGRESS, WindowKind::ProgressBar, "", 11, 48, 116, 8, WS_VISIBLE},
        {IDC_CHAPTER_TREE, WindowKind::TreeView, "", 0, 59, 7, 7, TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT},
        {IDC_TITLE_TEXT, WindowKind::StaticText, generating, 12, 16, 118, 8, WS_VISIBLE},
        {IDC_STATUS_TEXT, WindowKind::StaticText, generating, 12, 27, 116, 8, WS_VISIBLE},
        {IDC_WORK_CONTROL, WindowKind::ControlHost, "", 0, 0, 7, 7, WS_VISIBLE},
        {IDC_VIEW_CONTROL, WindowKind::ControlHost, "", 11, 0, 7, 7, WS_VISIBLE},
        {IDC_SAVE_BUTTON, WindowKind::PushButton, Utf8ToAnsi("파일 저장"), 71, 7, 17, 6, 0},
        {IDC_REGENERATE_BUTTON, WindowKind::PushButton, Utf8ToAnsi("파일 재생성"), 92, 7, 17, 6, 0},
        {IDC_UPLOAD_BUTTON, WindowKind::PushButton, Utf8ToAnsi("스마트북 저장 및 업로드"), 113, 7, 17, 6, 0},
        {IDC_PRINT_BUTTON, WindowKind::PushButton, Utf8ToAnsi("인쇄"), 51, 7, 17, 6, 0},
    };
    return dialog;
}

void RegisterKestrinMenus()
{
    CMenu bar;
    // The popup holds the edit, save and regenerate commands whose IDs are declared in
    // KestrinResources.h.
    bar.AddSubMenu(CMenu("CATEGORY_POPUP", {
                                               {ID_CHAPTER_EDIT, Utf8ToAnsi("파일 수정"), false},
                                               {ID_CHAPTER_SAVE, Utf8ToAnsi("파일 저장"), false},
                                               {ID_CHAPTER_REGENERATE, Utf8ToAnsi("파일 재생성"), false},
                                           }));
    RegisterMenuResource(IDR_CATEGORY_MENU, std::move(bar));
}

std::string GetIconFolder()
{
    // The path is formed relative to the executable's folder, so it does not depend on the current
    // directory.
    return GetExecutableFolder() + "/../share/kestrin/icons";
}
