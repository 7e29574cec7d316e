/*
 * Parses UTF-16 JSON text into a tree of owned JsonValue nodes by recursive descent over the
 * single cursor held in CJsonParser. ParseDocument reads one value and accepts only whitespace
 * after it. ParseValue picks a branch from the current character, and ReadObject and ReadArray
 * call it back for each member, passing the nesting depth along. Every branch returns null on
 * failure, so the owning pointers free a partly built tree as the calls unwind, and ParseJson
 * turns allocation and length exceptions into the same null result.
 */
#include "book/Json.h"

#include <cmath>
#include <new>
#include <stdexcept>

namespace {

bool IsJsonWhitespace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

int HexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

char16_t AsciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

std::unique_ptr<JsonValue> MakeValue(JsonKind kind)
{
    auto value = std::make_unique<JsonValue>();
    value->kind = kind;
    return value;
}

// A recursive-descent reader with one cursor. Every step that fails returns null; the
// unique_ptr ownership of what was built so far destroys it on the way out.
class CJsonParser {
public:
    // The text ends at its first zero unit, as a zero-terminated text would.
    explicit CJsonParser(std::u16string_view text) : m_text(text.substr(0, text.find(u'\0'))) {}

    std::unique_ptr<JsonValue> ParseDocument()
    {
        SkipWhitespace();
        // Empty or whitespace-only text fails here, before ParseValue, which reads the current
        // character without a bounds check.
        if (AtEnd())
            return nullptr;
        std::unique_ptr<JsonValue> value = ParseValue(0);
        if (!value)
            return nullptr;
        SkipWhitespace();
        // Anything but whitespace after the value fails the whole text, for example "1 2" or
        // "{}x".
        if (!AtEnd())
            return nullptr;
        return value;
    }

private:
    bool AtEnd() const { return m_pos >= m_text.size(); }
    char16_t Current() const { return m_text[m_pos]; }
    size_t Remaining() const { return m_text.size() - m_pos; }

    void SkipWhitespace()
    {
        while (!AtEnd() && IsJsonWhitespace(Current()))
            ++m_pos;
    }

    // Compares the next characters with a lower-case ASCII name in any letter case and
    // consumes them when they match; what follows is the caller's business.
    bool MatchLiteral(std::u16string_view lowerName)
    {
        // Checking the length first keeps the loop inside the text, so "tru" at the very end fails
        // instead of reading past it.
        if (Remaining() < lowerName.size())
            return false;
        for (size_t i = 0; i < lowerName.size(); ++i) {
            // Only the text side is lowered, so lowerName must already be lower case for a match.
            if (AsciiLower(m_text[m_pos + i]) != lowerName[i])
                return false;
        }
        m_pos += lowerName.size();
        return true;
    }

    // `depth` counts the arrays and objects that enclose the value.
    std::unique_ptr<JsonValue> ParseValue(int depth)
    {
        // Every caller checks AtEnd before calling, so Current is in range here.
        const char16_t c = Current();
        if (c == u'"') {
            ++m_pos;
            auto value = MakeValue(JsonKind::Text);
            if (!ReadString(value->text))
                return nullptr;
            return value;
        }
        // A matched literal is consumed even when letters follow; the leftover then fails in the
        // caller, as "x" does in "nullx" at the top level.
        if (MatchLiteral(u"true")) {
            auto value = MakeValue(JsonKind::Flag);
            value->flag = true;
            return value;
        }
        if (MatchLiteral(u"false"))
            return MakeValue(JsonKind::Flag);
        if (MatchLiteral(u"null"))
            return MakeValue(JsonKind::Null);
        if (c == u'-' || IsDigit(c)) {
            auto value = MakeValue(JsonKind::Number);
            if (!ReadNumber(value->number))
                return nullptr;
            return value;
        }
        if (c == u'{' || c == u'[') {
            // The top-level value has depth 0, so 512 nested brackets are read and the 513th, met
            // at depth 512, fails.
            if (depth >= kJsonDepthLimit)
                return nullptr;
            ++m_pos;
            return c == u'{' ? ReadObject(depth + 1) : ReadArray(depth + 1);
        }
        return nullptr;
    }

    // The cursor is after the opening quotation mark; on success it is after the closing one.
    bool ReadString(std::u16string& text)
    {
        for (;;) {
            // Copy the run of plain characters in one piece.
            const size_t runStart = m_pos;
            while (!AtEnd()) {
                const char16_t c = Current();
                // A run stops at a quote, a backslash or a control character; tab passes through
                // as plain text.
                if (c == u'"' || c == u'\\' || (c < 0x20 && c != u'\t'))
                    break;
                ++m_pos;
            }
            // The run may be empty, as when one escape directly follows another.
            text.append(m_text.substr(runStart, m_pos - runStart));
            if (AtEnd())
                return false;
            const char16_t c = Current();
            ++m_pos;
            if (c == u'"')
                return true;
            if (c != u'\\')
                return false; // a raw control character other than tab
            if (AtEnd())
                return false;
            const char16_t escaped = Current();
            ++m_pos;
            switch (escaped) {
            case u'"':
            case u'/':
            case u'\\':
                text.push_back(escaped);
                break;
            case u'b':
                text.push_back(u'\b');
                break;
            case u'f':
                text.push_back(u'\f');
                break;
            case u'n':
                text.push_back(u'\n');
                break;
            case u'r':
                text.push_back(u'\r');
                break;
            case u't':
                text.push_back(u'\t');
                break;
            case u'u': {
                // Four units are required up front so the digit loop never reads past the end.
                if (Remaining() < 4)
                    return false;
                unsigned unit = 0;
                for (int i = 0; i < 4; ++i) {
                    const int digit = HexDigitValue(Current());
                    if (digit < 0)
                        return false;
                    unit = unit * 16 + static_cast<unsigned>(digit);
                    ++m_pos;
                }
                // Four hex digits give at most 0xFFFF, so the cast loses nothing; surrogate units
                // are stored as given, with no pairing check.
                text.push_back(static_cast<char16_t>(unit));
                break;
            }
            default:
                return false;
            }
        }
    }

    // Digits as an integer part: "0" alone, or a digit 1 to 9 and the digits after it.
    bool ReadIntegerPart(double& v)
    {
        if (AtEnd())
            return false;
        // A leading zero is taken alone: in "[01]" the "1" is left over, and the array fails
        // because it is neither "," nor "]".
        if (Current() == u'0') {
            ++m_pos;
            v = 0.0;
            return true;
        }
        if (!IsDigit(Current()))
            return false;
        ReadDigits(v);
        return true;
    }

    void ReadDigits(double& v)
    {
        v = 0.0;
        while (!AtEnd() && IsDigit(Current())) {
            // All integer digits build one double, so integers beyond 2^53 lose their low digits.
            v = v * 10.0 + (Current() - u'0');
            ++m_pos;
        }
    }

    bool ReadNumber(double& number)
    {
        bool negative = false;
        if (Current() == u'-') {
            negative = true;
            ++m_pos;
        }
        double v = 0.0;
        if (!ReadIntegerPart(v))
            return false;

        if (!AtEnd() && Current() == u'.') {
            ++m_pos;
            // A point must be followed by a digit, so "1." and "1.e5" fail.
            if (AtEnd() || !IsDigit(Current()))
                return false;
            double f = 0.1;
            while (!AtEnd() && IsDigit(Current())) {
                // Tracing "2.25": v is 2, then 2*0.1 and 5*0.01 are added, giving about 2.25 with
                // the rounding of each step.
                v += (Current() - u'0') * f;
                f *= 0.1;
                ++m_pos;
            }
        }

        if (!AtEnd() && (Current() == u'e' || Current() == u'E')) {
            ++m_pos;
            bool divide = false;
            if (!AtEnd() && (Current() == u'+' || Current() == u'-')) {
                divide = Current() == u'-';
                ++m_pos;
            }
            if (AtEnd() || !IsDigit(Current()))
                return false;
            double x = 0.0;
            // The exponent is read as a double too, so a long run of exponent digits cannot
            // overflow a counter.
            ReadDigits(x);
            // One step per exponent unit. Once v is 0 or infinite no further step changes
            // it, so stopping there gives the same result and keeps "1e999999999" quick.
            for (double k = 0.0; k < x; k += 1.0) {
                if (v == 0.0 || std::isinf(v))
                    break;
                v = divide ? v / 10.0 : v * 10.0;
            }
        }

        // "-0" gives negative zero.
        number = negative ? v * -1.0 : v;
        return true;
    }

    // The cursor is after "[".
    std::unique_ptr<JsonValue> ReadArray(int depth)
    {
        if (AtEnd())
            return nullptr;
        auto array = MakeValue(JsonKind::Array);
        for (;;) {
            SkipWhitespace();
            if (AtEnd())
                return nullptr;
            // A closing bracket is accepted only before the first element, so "[1,]" fails when
            // ParseValue meets the "]".
            if (array->array.empty() && Current() == u']') {
                ++m_pos;
                return array;
            }
            std::unique_ptr<JsonValue> element = ParseValue(depth);
            if (!element)
                return nullptr;
            array->array.push_back(std::move(element));
            SkipWhitespace();
            if (AtEnd())
                return nullptr;
            const char16_t c = Current();
            ++m_pos;
            if (c == u']')
                return array;
            // A comma at the very end of the text fails here; otherwise the loop goes on to read
            // the next element.
            if (c != u',' || AtEnd())
                return nullptr;
        }
    }

    // The cursor is after "{".
    std::unique_ptr<JsonValue> ReadObject(int depth)
    {
        if (AtEnd())
            return nullptr;
        auto object = MakeValue(JsonKind::Object);
        for (;;) {
            SkipWhitespace();
            if (AtEnd())
                return nullptr;
            if (object->object.empty() && Current() == u'}') {
                ++m_pos;
                return object;
            }
            // Keys must be quoted strings, and they go through the same escape handling as text
            // values.
            if (Current() != u'"')
                return nullptr;
            ++m_pos;
            std::u16string key;
            if (!ReadString(key))
                return nullptr;
            SkipWhitespace();
            if (AtEnd() || Current() != u':')
                return nullptr;
            ++m_pos;
            SkipWhitespace();
            if (AtEnd())
                return nullptr;
            std::unique_ptr<JsonValue> member = ParseValue(depth);
            if (!member)
                return nullptr;
            // A repeated key replaces the earlier value, which is destroyed here.
            object->object.insert_or_assign(std::move(key), std::move(member));
            SkipWhitespace();
            if (AtEnd())
                return nullptr;
            const char16_t c = Current();
            ++m_pos;
            if (c == u'}')
                return object;
            // Any other character after a member, such as a missing comma, fails the object.
            if (c != u',')
                return nullptr;
        }
    }

    std::u16string_view m_text;
    size_t m_pos = 0;
};

} // namespace

// Only bad_alloc and length_error are caught. They can come from growing strings, vectors and
// maps, and the owning pointers free whatever was built before null is returned.
std::unique_ptr<JsonValue> ParseJson(std::u16string_view text)
{
    try {
        return CJsonParser(text).ParseDocument();
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const std::length_error&) {
        return nullptr;
    }
}
