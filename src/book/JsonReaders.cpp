/*
 * Implements the typed readers. Each one widens the narrow key, looks it up in the object's map,
 * and returns its empty result when the key is missing or the value has another kind. Texts are
 * narrowed to the ANSI code page, numbers are truncated and clamped to 32 bits, and lists are
 * pointers into the parsed tree. Each reader turns bad_alloc into its empty result.
 */
#include "book/Json.h"

#include "platform/text/Text.h"

#include <cmath>
#include <limits>
#include <new>

namespace {

// Keys in use are ASCII and are widened unit by unit; any other narrow key goes through the
// ANSI code page.
std::u16string WidenKey(std::string_view key)
{
    std::u16string wide;
    wide.reserve(key.size());
    for (char c : key) {
        const auto byte = static_cast<unsigned char>(c);
        // On the first non-ASCII byte the partial result is dropped and the whole key is converted
        // through the code page.
        if (byte >= 0x80)
            return AnsiToUtf16(key);
        wide.push_back(static_cast<char16_t>(byte));
    }
    return wide;
}

// The member's value, or null for a missing key.
const JsonValue* FindMember(const JsonObject& object, std::string_view key)
{
    const auto found = object.find(WidenKey(key));
    if (found == object.end())
        return nullptr;
    return found->second.get();
}

} // namespace

std::string GetTextValue(const JsonObject& object, std::string_view key)
{
    try {
        const JsonValue* value = FindMember(object, key);
        if (!value || value->kind != JsonKind::Text)
            return {};
        return Utf16ToAnsi(value->text);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

int32_t GetIntValue(const JsonObject& object, std::string_view key)
{
    try {
        const JsonValue* value = FindMember(object, key);
        if (!value || value->kind != JsonKind::Number)
            return 0;
        // Examples: 3.9 reads as 3, -3.9 as -3, and 1e10 or infinity as INT32_MAX; NaN reads as 0.
        const double truncated = std::trunc(value->number);
        if (std::isnan(truncated))
            return 0;
        if (truncated >= static_cast<double>(std::numeric_limits<int32_t>::max()))
            return std::numeric_limits<int32_t>::max();
        if (truncated <= static_cast<double>(std::numeric_limits<int32_t>::min()))
            return std::numeric_limits<int32_t>::min();
        return static_cast<int32_t>(truncated);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

JsonList GetListValue(const JsonObject& object, std::string_view key)
{
    try {
        const JsonValue* value = FindMember(object, key);
        if (!value || value->kind != JsonKind::Array)
            return {};
        JsonList list;
        list.reserve(value->array.size());
        // The pointers borrow elements that the array still owns, so the list must not outlive the
        // parsed root.
        for (const auto& element : value->array)
            list.push_back(element.get());
        return list;
    } catch (const std::bad_alloc&) {
        return {};
    }
}
