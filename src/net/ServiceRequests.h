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

struct CRunValues;

// Asks for the school of the run's college number and stores its name and logo in the run's
// values; both are empty when the service did not answer "result" "OK". The book
// description's start-up calls it (a SchoolInfoRequester).
void RequestSchoolInfo(CRunValues& run);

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
