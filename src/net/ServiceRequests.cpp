#include "net/ServiceRequests.h"

#include "book/Json.h"
#include "platform/inet/Inet.h"
#include "platform/settings/Settings.h"
#include "platform/text/Text.h"
#include "storage/ActionLog.h"
#include "storage/RunValues.h"

#include <cstdio>

namespace {

// The book code comes from outside: escaped, so that it stays one form value whatever it
// holds. An ordinary code (letters, digits, "-", "_", ".") goes out unchanged.
std::string BookCodeForm(const std::string& bookCode)
{
    return "book_code=" + EscapeUrlSegment(bookCode);
}

} // namespace

void RequestSchoolInfo(CRunValues& run)
{
    run.schoolName.clear();
    run.schoolLogo.clear();
    const std::string answer =
        HttpPostForm(GetSetting("web_host"), kSchoolNamePath, "clg_no=" + std::to_string(run.launch.clgNo));
    const std::unique_ptr<JsonValue> root = ParseJson(AnsiToUtf16(answer));
    if (!root || root->kind != JsonKind::Object || GetTextValue(root->object, "result") != "OK")
        return;
    run.schoolName = GetTextValue(root->object, "school_name");
    run.schoolLogo = GetTextValue(root->object, "school_logo");
}

void ReportSaveCount(const std::string& bookCode)
{
    (void)HttpPostForm(GetSetting("web_host"), kSaveCountPath, BookCodeForm(bookCode));
}

void ReportPrintCount(const std::string& bookCode)
{
    (void)HttpPostForm(GetSetting("web_host"), kPrintCountPath, BookCodeForm(bookCode));
}

std::string UploadBookBundle(IProgressWindow* progressWindow, const std::string& bookCode, uint32_t clgNo,
                             uint32_t priNo, uint32_t pageCount, int32_t updateVersion, const std::string& bundlePath)
{
    // The fields travel as "name=value&…" and each value goes into the form as it stands, so a
    // code holding "&" or "=" would add or change fields of its own: such a code is not sent.
    if (bookCode.find_first_of("&=") != std::string::npos) {
        WriteActionLog("upload refused: the book code [" + ShowValueInLog(bookCode) + "] holds \"&\" or \"=\"");
        return {};
    }
    const std::string fields = "book_code=" + bookCode + "&clg_no=" + std::to_string(clgNo) +
                               "&pri_no=" + std::to_string(priNo) + "&page_count=" + std::to_string(pageCount) +
                               "&update_version=" + std::to_string(updateVersion);
    return HttpUploadFile(progressWindow, kBookUploadPath, fields, bundlePath);
}

std::string GetQrImageServerPath(uint32_t examKey)
{
    char path[96];
    std::snprintf(path, sizeof path, "/contents/1/qr_code/%u/B%09u.png", examKey / 1000, examKey);
    return path;
}

uint32_t CheckQrImage(uint32_t examKey)
{
    return HttpCheckUrl(GetSetting("file_host"), GetQrImageServerPath(examKey), "");
}
