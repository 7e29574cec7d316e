// Feeds arbitrary bytes to the JSON reader, then walks whatever tree it
// accepted with the typed readers, so a fault in building or reading the tree shows up under
// the sanitizers.

#include "book/Json.h"
#include "platform/text/Text.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

void Walk(const JsonValue& value, int depth)
{
    if (depth > kJsonDepthLimit + 1)
        __builtin_trap();
    for (const auto& element : value.array)
        Walk(*element, depth + 1);
    for (const auto& [key, member] : value.object)
        Walk(*member, depth + 1);
    if (value.kind == JsonKind::Object && !value.object.empty()) {
        const std::u16string& firstKey = value.object.begin()->first;
        std::string narrowKey;
        for (char16_t unit : firstKey)
            narrowKey.push_back(static_cast<char>(unit & 0x7F));
        (void)GetTextValue(value.object, narrowKey);
        (void)GetIntValue(value.object, narrowKey);
        (void)GetListValue(value.object, narrowKey);
    }
}

} // namespace

// The first byte chooses how the rest becomes UTF-16: an even byte takes it as UTF-8, which
// lets the fuzzer reach deep structures quickly from ASCII; an odd one takes it as raw
// UTF-16 code units, which reaches surrogates and every control unit directly.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool rawUnits = (data[0] & 1) != 0;
    ++data;
    --size;
    std::u16string text;
    if (rawUnits) {
        text.assign(size / 2, u'\0');
        if (!text.empty())
            std::memcpy(text.data(), data, text.size() * 2);
    } else {
        text = Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
    }
    if (const auto value = ParseJson(text))
        Walk(*value, 0);
    return 0;
}
