// sigilpress: writes a QR code picture of a text.
//
//   sigilpress -o NAME.png TEXT FOLDER
//
// writes FOLDER/NAME.png, a PNG of a QR code that encodes the bytes of TEXT. NAME.png must
// be a single file name and FOLDER an existing folder. The picture appears under its name
// only once it is complete. Exit status 0 on success, 1 when the picture cannot be made or
// written, 2 for a wrong command line.

#include "QrPng.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr char kUsage[] = "usage: sigilpress -o NAME.png TEXT FOLDER\n";

struct CCommandLine {
    std::string outputName;
    std::string text;
    std::string folder;
};

bool IsSingleFileName(std::string_view name)
{
    if (name.empty() || name.find("..") != std::string_view::npos || name == ".")
        return false;
    for (unsigned char c : name) {
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

// Accepts "-o NAME TEXT FOLDER" and the joined form "-oNAME TEXT FOLDER". Nothing after
// "-o" is read as an option, so a text that starts with "-" is encoded as it stands.
bool ParseCommandLine(const std::vector<std::string>& args, CCommandLine& out)
{
    if (args.size() == 4 && args[0] == "-o") {
        out = {args[1], args[2], args[3]};
        return true;
    }
    if (args.size() == 3 && args[0].size() > 2 && args[0].compare(0, 2, "-o") == 0) {
        out = {args[0].substr(2), args[1], args[2]};
        return true;
    }
    return false;
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "sigilpress: %s\n", message.c_str());
    return kExitFailure;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    CCommandLine command;
    if (!ParseCommandLine(args, command)) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    if (!IsSingleFileName(command.outputName)) {
        std::fprintf(stderr, "sigilpress: the output name must be one file name: %s\n",
                     command.outputName.c_str());
        return kExitUsage;
    }
    struct stat folderStatus {};
    if (command.folder.empty() || stat(command.folder.c_str(), &folderStatus) != 0 ||
        !S_ISDIR(folderStatus.st_mode))
        return Fail("no such folder: " + command.folder);

    Result<std::vector<uint8_t>> png = MakeQrPng(command.text);
    if (!png)
        return Fail(png.GetError().message);
    Result<void> written = WriteFileAtomically(command.folder + "/" + command.outputName, *png);
    if (!written)
        return Fail(written.GetError().message);
    return 0;
}
