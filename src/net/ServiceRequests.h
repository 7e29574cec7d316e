#pragma once

// The requests to the web server and the file server: the school name at start-up, the save
// and print counters, the book upload and the QR image probe. The hosts are the settings
// web_host and file_host.

#include "net/HttpClient.h"

#include <cstdint>
#include <string>

inline constexpr const char* kSchoolNamePath =
    "/servlet/controller.admin.system.college.CollegeSearchServlet?reqCmd=GetCollegeName";
inline constexpr const char* kSaveCountPath =
    "/servlet/controller.VELMORAcenter.VELMORACenterServlet?reqCmd=UpdateSaveCount";
inline constexpr const char* kPrintCountPath =
    "/servlet/controller.VELMORAcenter.VELMORACenterServlet?reqCmd=UpdatePrintCount";
// The service spells the command this way.
inline constexpr const char* kBookUploadPath =
    "/servlet/controller.VELMORAcenter.VELMORACenterServlet?reqCmd=UploadWorBookFile";

// The school's name and logo as the web service last gave them; both empty until then or
// when the service did not answer "result" "OK". Read and written on the user-interface
// thread.
struct CSchoolInfo {
    std::string schoolName;
    std::string schoolLogo;
};
const CSchoolInfo& GetSchoolInfo();

// Asks for the school of the launch values' college number and stores the answer.
void RequestSchoolInfo();

// Makes the book description's start-up ask for the school through RequestSchoolInfo.
// Called once by the application before the main window starts.
void InstallSchoolInfoRequester();

// Report a save or a print of the book to the web service; the answer is not used.
void ReportSaveCount(const std::string& bookCode);
void ReportPrintCount(const std::string& bookCode);

// Uploads the bundle with the book's fields and returns the web server's raw answer, or the
// empty text on failure.
std::string UploadBookBundle(IProgressWindow* progressWindow, const std::string& bookCode, uint32_t clgNo,
                             uint32_t priNo, uint32_t pageCount, int32_t updateVersion, const std::string& bundlePath);

// "/contents/1/qr_code/{key / 1000}/B{key, nine digits}.png" on the file server.
std::string GetQrImageServerPath(uint32_t examKey);
// 1000 when the file server has the item's QR image, else a transfer code.
uint32_t CheckQrImage(uint32_t examKey);
