// Reads arbitrary bytes as a document of the word processor's binary format: the compound
// file through libgsf with every stream behind it, and, since random bytes seldom make a
// compound file, the same bytes straight through the record layer as a DocInfo stream and as
// a section stream. Whatever a section reads must make a model that passes its check.

#include "docengine/DocumentModelCheck.h"
#include "docengine/format/hwp5/Hwp5DocInfo.h"
#include "docengine/format/hwp5/Hwp5Reader.h"
#include "docengine/format/hwp5/Hwp5Records.h"
#include "docengine/format/hwp5/Hwp5Section.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

// libgsf leaks directory entries of some malformed compound files inside
// gsf_infile_msole_new; the allocations go through GLib, whose frames end the fast unwinding
// before libgsf's, so the suppression names both libraries (as tests/lsan.supp does GLib).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libgsf-1\nleak:libglib\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::span<const uint8_t> bytes(data, size);
    (void)ReadHwp5Document(bytes);

    auto records = CHwp5Records::Read(bytes, "fuzz");
    if (!records)
        return 0;
    auto docInfo = ReadHwp5DocInfo(*records, 0x05000300);
    CHwp5DocInfo tables = docInfo ? std::move(*docInfo) : CHwp5DocInfo{};
    Hwp5PictureLoader loadPicture = [](uint16_t) -> std::optional<CPicture> { return std::nullopt; };
    CDocumentModel model;
    if (!tables.charShapes.empty())
        model.charShapes = tables.charShapes;
    std::set<std::string> skipped;
    CHwp5ReadContext context{tables, loadPicture, model, skipped, std::vector<bool>(tables.charShapes.size())};
    if (ReadHwp5Section(*records, context)) {
        model.nextObjectId = HighestObjectId(model) + 1;
        if (!CheckDocumentModel(model))
            std::abort(); // a section read into a model that does not hold together
    }
    return 0;
}
