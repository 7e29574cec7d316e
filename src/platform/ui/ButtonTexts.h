#pragma once

// The texts of the buttons that the layer itself puts on message boxes and file dialogs, in
// UTF-8. The programs speak Korean whatever the system's language, so these never come from
// the toolkit's translations (which follow the locale and give "OK" and "Cancel" elsewhere).

inline constexpr const char* kOkButtonText = "확인";
inline constexpr const char* kCancelButtonText = "취소";
inline constexpr const char* kYesButtonText = "예";
inline constexpr const char* kNoButtonText = "아니요";
inline constexpr const char* kOpenButtonText = "열기";
inline constexpr const char* kSaveButtonText = "저장";
