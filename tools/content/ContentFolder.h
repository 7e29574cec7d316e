#pragma once

// The content folder that the local service serves, laid out as the server paths name the
// files:
//
//   websvr/contents/common/velmoraformatfile/SET/KIND/KEY.hwp    page templates
//   websvr/contents/common/exam/d6-../d4-../d2-../ek-K/K-exam.zip item archives
//   websvr/contents/common/examtext/d4-../d2-../etk-K/K-text.zip  passage archives
//   contents/1/qr_code/K/1000/B%09u.png                           item QR pictures
//   schools.json, index.json                                       school names, item list

#include "ContentSources.h"
#include "platform/Result.h"

#include <string>
#include <vector>

struct CContentOptions {
    std::vector<std::string> formatSets{"basic"};
    // The address an item's QR code leads to; "%u" is the item key.
    std::string lectureAddress = "https://lecture.velmora.example/exam/%u";
};

Result<void> WriteContentFolder(const CContentSources& sources, const std::string& folder,
                                const CContentOptions& options);

// Server paths below the content folder.
std::string ExamArchivePath(uint32_t key);
std::string PassageArchivePath(int32_t key);
std::string QrPicturePath(uint32_t key);
std::string FormatPath(const std::string& formatSet, const std::string& kind, int key);
