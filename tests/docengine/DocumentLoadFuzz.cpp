// Loads arbitrary bytes as a document file: the ZIP container, the XML part and every
// check behind them. A loaded document is also laid out and saved to XML again, so what
// the loader accepts is something the rest of the engine can work with.

#include "docengine/DocumentFile.h"

#include <cstddef>
#include <cstdint>

// fontconfig keeps allocations for every new font pattern that it never frees; they are
// not the loader's and would stop every run that lays out a new family name.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::span<const uint8_t> bytes(data, size);
    auto fromFile = LoadDocumentBytes(bytes);
    if (fromFile) {
        (void)fromFile->GetPageCount();
        (void)WriteNativeXml(fromFile->GetModel());
    }
    // The XML part alone, with every picture present and empty.
    PictureReader readPicture = [](const std::string&) -> Result<std::vector<uint8_t>> {
        return std::vector<uint8_t>{};
    };
    auto fromXml = CreateDocumentFromRead(ParseNativeXml({reinterpret_cast<const char*>(data), size}, readPicture));
    if (fromXml) {
        (void)fromXml->GetPageCount();
        (void)fromXml->ReadFieldText("EXAM_AREA{{0}}");
    }
    return 0;
}
