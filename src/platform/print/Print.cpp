// Choosing where a print goes: the GTK print dialog when a display is reachable, otherwise
// a PDF in the `print_folder` setting.

#include "platform/print/Print.h"

#include "platform/shell/Shell.h"

#include "docengine/Document.h"
#include "docengine/render/DocumentRender.h"
#include "platform/print/PrintGtk.h"
#include "platform/settings/Settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only one path component, made of printable characters, so that a job name from a
// document title cannot lead outside the print folder.
std::string SafeFileStem(const std::string& jobName)
{
    std::string stem;
    for (unsigned char c : jobName)
        stem += (c < 0x20 || c == 0x7F || c == '/' || c == '\\') ? '_' : static_cast<char>(c);
    if (stem.size() > 120)
        stem.resize(120); // may cut a UTF-8 sequence; the name stays a valid file name
    if (stem.empty() || stem == "." || stem == ".." || stem.front() == '.')
        stem = "document" + stem;
    return stem;
}

Result<CPrintOutcome> PrintToFolder(CDocument& document, const CPrintRequest& request)
{
    std::string folder = GetSetting("print_folder");
    if (folder.empty())
        return MakeError(ErrorKind::NotFound, "no printer: set print_folder to print into a folder");
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return MakeError(ErrorKind::NotFound, "the print folder " + folder + " does not exist");
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::string stem = SafeFileStem(request.jobName);
    // Every print is a new file: claim a free name first, then let the PDF replace it.
    for (int number = 1; number <= 10000; ++number) {
        std::string path = folder + "/" + stem + (number == 1 ? "" : "-" + std::to_string(number)) + ".pdf";
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return MakeError(ErrorKind::Io, "cannot print into " + folder + ": " + std::strerror(errno));
        }
        ::close(fd);
        Result<void> written = RenderDocumentPdf(document, path);
        if (!written) {
            ::unlink(path.c_str());
            return written.GetError();
        }
        return CPrintOutcome{path};
    }
    return MakeError(ErrorKind::Busy, "the print folder holds too many prints of " + stem);
}

} // namespace

Result<CPrintOutcome> PrintDocument(CDocument& document, const CPrintRequest& request)
{
    if (document.GetPageCount() < 1)
        return MakeError(ErrorKind::Invalid, "the document has no pages");
    if (!IsHeadlessSession() && IsGtkPrintAvailable()) {
        auto printed = RunGtkPrint(document, request, GtkPrintTarget::Dialog, {});
        if (!printed)
            return printed.GetError();
        return CPrintOutcome{};
    }
    return PrintToFolder(document, request);
}
