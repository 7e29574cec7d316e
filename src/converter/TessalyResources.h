#pragma once

// Tessaly's resources: the main dialog 102, the about box 100, the window menu item, the
// icon and the texts of its messages (kept in UTF-8 here, turned into the program's narrow
// code page where they are used).

#include "platform/ui/Dialog.h"

#include <string>

inline constexpr int IDD_TESSALY_DIALOG = 102;
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDI_TESSALY = 128;
// The about item of the window menu (string 101); the layer's own commands use the low
// four bits, so it is recognised by (command & 0xFFF0).
inline constexpr int IDM_ABOUTBOX = 0x10;

inline constexpr int IDC_PATH_EDIT = 1000;
inline constexpr int IDC_FOLDER_EDIT = 1001;
inline constexpr int IDC_HWP_CONTROL = 1002;
inline constexpr int IDC_CONVERT_BUTTON = 1003;
inline constexpr int IDC_OPEN_BUTTON = 1004;
inline constexpr int IDC_PATH_LABEL = 1005;
inline constexpr int IDC_FOLDER_LABEL = 1006;
inline constexpr int IDC_ABOUT_TEXT = 1100;

inline constexpr const char* kTessalyCaption = "Tessaly";
inline constexpr const char* kAboutCaption = "Tessaly 정보";
inline constexpr const char* kAboutMenuText = "Tessaly 정보(&A)...";
inline constexpr const char* kAboutText = "Tessaly, 버전 1.0";

inline constexpr const char* kConvertFailedText = "문제지파일을 이미지파일로 변환하는데 실패하였습니다.";
inline constexpr const char* kBitmapNullText = "bitmap 객체가 NULL";
inline constexpr const char* kNoImageFolderText = "이미지가 저장될 폴더를 넣어세요.";
inline constexpr const char* kImageSavedText = "이미지 저장 성공";

// The value the batch run's quit carries, and so the program's exit status after it.
inline constexpr int kBatchQuitCode = 18;

CDialogTemplate MakeTessalyDialogTemplate();
CDialogTemplate MakeAboutDialogTemplate();
// The window icon: share/tessaly/icons/128.png beside the program's bin/ folder.
std::string GetTessalyIconPath();
