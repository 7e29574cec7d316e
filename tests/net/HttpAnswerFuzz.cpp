// Fuzzes the reading of the service's answers (the marker extraction) and the splitting of
// a field text into multipart field parts.

#include "net/HttpClient.h"
#include "net/MultipartBody.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string answer = ExtractAnswer(text);
    if (answer.size() > text.size())
        __builtin_trap();
    (void)BuildFieldParts(text);
    return 0;
}
