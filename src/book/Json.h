#pragma once

// The JSON reader: one pass over UTF-16 text that builds a tree of owned values, and three
// typed readers that pull a text, a number or a list out of an object by key. The program
// only reads JSON (the book description and the short answers of the web service); it never
// writes it.
//
// The reader is lenient in a few fixed ways and strict in others:
// - the literal names true, false and null are matched in any letter case ("TRUE", "Null"),
//   without looking at what follows them ("nullx" fails only because "x" is left over);
// - a raw tab inside a string is kept, every other raw character below U+0020 fails;
// - \u escapes give one UTF-16 code unit each, so a surrogate pair is simply two escapes;
// - numbers follow the JSON grammar (no leading point, no "+" sign, no leading zeros, which
//   fail because the next digit is not a separator) and are computed stepwise in 64-bit
//   floating point: integer digits v = v * 10 + d, fraction digits v += d * f with f
//   starting at 0.1 and shrinking by a factor 0.1, then one multiplication (or division) by
//   10 per exponent step, so the last bits can differ from a correctly rounded conversion;
//   exponent digits may have leading zeros ("1e05");
// - a duplicate key keeps the last value;
// - trailing commas fail, and nothing but whitespace (space, tab, CR, LF) may follow the
//   value;
// - the text ends at its first U+0000 or at the end of the view, whichever comes first.
//
// Containers nest at most kJsonDepthLimit levels; deeper text fails cleanly instead of
// exhausting the stack. The reader reports only success or failure.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// In this order; the order is part of the value model.
enum class JsonKind { Null, Text, Flag, Number, Array, Object };

struct JsonValue;

// Elements in document order.
using JsonArray = std::vector<std::unique_ptr<JsonValue>>;
// Members ordered by key in UTF-16 code-unit order; a key occurs at most once.
using JsonObject = std::map<std::u16string, std::unique_ptr<JsonValue>>;
// Values still owned by an array: valid for as long as the root value lives.
using JsonList = std::vector<const JsonValue*>;

// One value. Every value carries every member; only the one that fits the kind is filled,
// the others stay empty (text, array, object), false or 0.
struct JsonValue {
    JsonKind kind = JsonKind::Null;
    std::u16string text;
    bool flag = false;
    double number = 0.0;
    JsonArray array;
    JsonObject object;
};

// The deepest nesting of arrays and objects that ParseJson accepts.
inline constexpr int kJsonDepthLimit = 512;

// The whole text as one value, or null when the text is not accepted. On failure nothing is
// left allocated.
std::unique_ptr<JsonValue> ParseJson(std::u16string_view text);

// The typed readers. Keys are narrow text in the ANSI code page (all keys in use are ASCII).
// They never change the object, and a failure inside them gives the empty result.

// The value's text in the ANSI code page (characters the code page lacks become "?"). A
// missing key, a null or a value of another kind gives the empty text.
std::string GetTextValue(const JsonObject& object, std::string_view key);

// The number truncated toward zero. Numbers beyond the signed 32-bit range saturate at
// INT32_MIN or INT32_MAX (a huge key or count stays huge rather than turning into a small
// or negative one). A missing key, a null, and a text, flag, array or object value give 0,
// so a value of the wrong kind reads like a missing key, as it does for text and list keys.
int32_t GetIntValue(const JsonObject& object, std::string_view key);

// The elements of an array value; empty for a missing key, a null or any other kind.
JsonList GetListValue(const JsonObject& object, std::string_view key);
