#pragma once

// The main window's resources: dialog 102 with its controls, the tree's context menu 181,
// and the icons (window icon 128, tree images 130 to 142), which are PNG files in the
// program's resource folder.

#include "platform/ui/Dialog.h"

#include <string>

inline constexpr int IDD_KESTRIN_DIALOG = 102;
inline constexpr int IDR_CATEGORY_MENU = 181;
inline constexpr int IDI_KESTRIN = 128;

inline constexpr int IDC_CHAPTER_PROGRESS = 1000;
inline constexpr int IDC_RUN_PROGRESS = 1001;
inline constexpr int IDC_CHAPTER_TREE = 1002;
inline constexpr int IDC_TITLE_TEXT = 1003;
inline constexpr int IDC_STATUS_TEXT = 1004;
inline constexpr int IDC_WORK_CONTROL = 1005;
inline constexpr int IDC_VIEW_CONTROL = 1006;
inline constexpr int IDC_SAVE_BUTTON = 1009;
inline constexpr int IDC_REGENERATE_BUTTON = 1010;
inline constexpr int IDC_UPLOAD_BUTTON = 1011;
inline constexpr int IDC_PRINT_BUTTON = 1012;

inline constexpr int ID_CHAPTER_EDIT = 32777;
inline constexpr int ID_CHAPTER_SAVE = 32775;
inline constexpr int ID_CHAPTER_REGENERATE = 32774;

// The main window's caption.
inline constexpr const char* kMainWindowCaption = "스마트북 생성 관리자";

CDialogTemplate MakeKestrinDialogTemplate();
// Registers menu 181 with the user-interface layer.
void RegisterKestrinMenus();
// The folder of the icon files ("128.png", "130.png" ...): share/kestrin/icons beside the
// program's bin/ folder, both in the build tree and in an installation.
std::string GetIconFolder();
