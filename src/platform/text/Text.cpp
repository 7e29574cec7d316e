/*
 * Converts text between UTF-8, UTF-16 and the configured ANSI code page, all through iconv. Each
 * public function decodes its input to UTF-16 with DecodeToUtf16 and/or encodes UTF-16 with
 * EncodeFromUtf16, naming the code page from the "ansi_codepage" setting each time it is called. A
 * CIconv object owns one conversion descriptor for the length of a single call. Bytes that cannot
 * be decoded become U+FFFD and characters that cannot be encoded become "?", so no call reports an
 * error.
 */
#include "platform/text/Text.h"

#include "platform/settings/Settings.h"

#include <cerrno>
#include <iconv.h>

namespace {

// iconv reads and writes UTF-16LE with no byte-order mark, and the code reinterprets those bytes
// directly as char16_t units.
constexpr const char* kUtf16 = "UTF-16LE";
constexpr char16_t kReplacement = 0xFFFD;

bool IsUtf8Name(const std::string& name)
{
    // Only these four exact spellings match; a name such as "Utf-8" is treated as some other code
    // page.
    return name == "UTF-8" || name == "utf-8" || name == "UTF8" || name == "utf8";
}

// iconv descriptor owned for one conversion.
class CIconv {
public:
    CIconv(const char* to, const char* from) : m_handle(iconv_open(to, from)) {}
    ~CIconv()
    {
        if (IsOpen())
            iconv_close(m_handle);
    }
    CIconv(const CIconv&) = delete;
    CIconv& operator=(const CIconv&) = delete;

    // iconv_open signals failure by returning (iconv_t)-1, so the destructor must not pass that
    // value to iconv_close.
    bool IsOpen() const { return m_handle != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return m_handle; }

private:
    iconv_t m_handle;
};

// Converts bytes from a multi-byte code page to UTF-16; an undecodable byte becomes U+FFFD
// and the conversion goes on after it.
std::u16string DecodeToUtf16(std::string_view text, const std::string& codepage)
{
    std::u16string result;
    CIconv converter(kUtf16, codepage.c_str());
    // An encoding name that iconv does not know gives an empty result, not an error.
    if (!converter.IsOpen())
        return result;
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    // The buffer has room for one UTF-16 unit per input byte plus slack. When the output does not
    // fit, iconv stops with E2BIG and the loop appends what was produced and calls again with the
    // buffer emptied.
    std::string out(text.size() * 2 + 16, '\0');
    while (inLeft > 0) {
        char* outPtr = out.data();
        size_t outLeft = out.size();
        const size_t done = iconv(converter.Get(), &in, &inLeft, &outPtr, &outLeft);
        const size_t produced = out.size() - outLeft;
        result.append(reinterpret_cast<const char16_t*>(out.data()), produced / 2);
        // Any return other than -1 means iconv consumed all remaining input.
        if (done != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL: an invalid or incomplete sequence; replace one byte.
        result.push_back(kReplacement);
        // Skipping one byte and then resetting the shift state lets decoding resume. For example,
        // UTF-8 "A\xFFB" decodes to 'A', U+FFFD, 'B'.
        ++in;
        --inLeft;
        iconv(converter.Get(), nullptr, nullptr, nullptr, nullptr);
    }
    return result;
}

// Converts UTF-16 to a code page; a character the code page lacks becomes "?". Lone
// surrogates count as characters the code page lacks.
std::string EncodeFromUtf16(std::u16string_view text, const std::string& codepage)
{
    std::string result;
    CIconv converter(codepage.c_str(), kUtf16);
    if (!converter.IsOpen())
        return result;
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data()));
    // iconv counts input in bytes, which is two per UTF-16 unit.
    size_t inLeft = text.size() * 2;
    std::string out(text.size() * 4 + 16, '\0');
    while (inLeft > 0) {
        char* outPtr = out.data();
        size_t outLeft = out.size();
        const size_t done = iconv(converter.Get(), &in, &inLeft, &outPtr, &outLeft);
        result.append(out.data(), out.size() - outLeft);
        if (done != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG)
            continue;
        // Skip the character that cannot be converted: a surrogate pair or one unit.
        const char16_t unit = *reinterpret_cast<const char16_t*>(in);
        size_t skip = 2;
        // A high surrogate followed by a low surrogate is one character, so it is skipped as 4
        // bytes and produces a single '?'. A lone surrogate skips 2 bytes.
        if (unit >= 0xD800 && unit <= 0xDBFF && inLeft >= 4) {
            const char16_t next = *reinterpret_cast<const char16_t*>(in + 2);
            if (next >= 0xDC00 && next <= 0xDFFF)
                skip = 4;
        }
        result.push_back('?');
        in += skip;
        inLeft -= skip;
        iconv(converter.Get(), nullptr, nullptr, nullptr, nullptr);
    }
    return result;
}

} // namespace

std::string GetAnsiCodepage()
{
    std::string name = GetSetting("ansi_codepage");
    // An unset or empty setting means UTF-8.
    return name.empty() ? std::string("UTF-8") : name;
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    return DecodeToUtf16(text, "UTF-8");
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    return EncodeFromUtf16(text, "UTF-8");
}

std::u16string AnsiToUtf16(std::string_view text)
{
    return DecodeToUtf16(text, GetAnsiCodepage());
}

std::string Utf16ToAnsi(std::u16string_view text)
{
    return EncodeFromUtf16(text, GetAnsiCodepage());
}

std::string Utf8ToAnsiText(std::string_view text)
{
    return Utf16ToAnsi(Utf8ToUtf16(text));
}

std::string AnsiToUtf8Text(std::string_view text)
{
    // Both branches decode and re-encode, so bytes that are invalid in the source come out as
    // U+FFFD in the UTF-8 result.
    if (IsUtf8Name(GetAnsiCodepage()))
        return Utf16ToUtf8(Utf8ToUtf16(text));
    return Utf16ToUtf8(AnsiToUtf16(text));
}

size_t Cp949ByteLength(std::string_view ansiText)
{
    // Each character that CP949 lacks counts as one byte, the byte of its '?'.
    return EncodeFromUtf16(AnsiToUtf16(ansiText), "CP949").size();
}
