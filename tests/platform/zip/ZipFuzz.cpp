// Feeds arbitrary bytes to the archive reader as a file: open, list, read and extract every
// entry into a scratch folder, with and without a password.

#include "platform/settings/Settings.h"
#include "platform/zip/ZipArchive.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

struct CScratch {
    CScratch()
    {
        char pattern[] = "/tmp/zip-fuzz-XXXXXX";
        folder = mkdtemp(pattern) ? pattern : "/tmp";
        archive = folder + "/input.zip";
        target = folder + "/out";
        // Every extracted byte counts against memory and disk; keep the cap small.
        setenv("KESTRIN_ZIP_MAX_ENTRY_SIZE", "4194304", 1);
        ReloadSettings();
    }
    std::string folder;
    std::string archive;
    std::string target;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CScratch scratch;
    std::error_code ignored;
    std::filesystem::remove_all(scratch.target, ignored);
    if (FILE* file = std::fopen(scratch.archive.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }

    CZipArchive archive;
    if (!archive.Open(scratch.archive, ZipOpenMode::Open))
        return 0;
    const auto names = archive.GetEntryNames();
    for (const char* password : {"", "pw"}) {
        archive.SetPassword(password);
        for (const std::string& name : names)
            (void)archive.ReadEntry(name, 1 << 20);
        for (size_t i = 0; i < archive.GetCount(); ++i)
            (void)archive.ExtractFile(i, scratch.target);
    }
    (void)archive.Close();
    return 0;
}
