// BMP files come from the editing control's renderer but are read back from disk, where
// anything may stand: the reader must fail cleanly on every input.

#include "platform/imaging/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto image = CImage::CreateFromBmpBytes(std::span<const uint8_t>(data, size));
    if (image)
        (void)image->EncodePng();
    return 0;
}
