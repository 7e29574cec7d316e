// Fuzzes a web server's answer on the whole way the program reads it: the body converted
// from UTF-8 to the ANSI code page, the text between the markers, that text to UTF-16 and
// through the JSON reader, and the members the school-name request and the upload read.
// The first byte chooses the ANSI code page, so the CP949 conversions see hostile bytes too.

#include "book/Json.h"
#include "net/HttpClient.h"
#include "platform/settings/Settings.h"
#include "platform/text/Text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void UseCodepage(const char* codepage)
{
    static std::string current;
    if (current == codepage)
        return;
    setenv("KESTRIN_ANSI_CODEPAGE", codepage, 1);
    ReloadSettings();
    current = codepage;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    UseCodepage((data[0] & 1) != 0 ? "CP949" : "UTF-8");
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string converted = Utf8ToAnsiText(body);
    const std::string answer = ExtractAnswer(converted);
    if (answer.size() > converted.size())
        __builtin_trap();
    (void)Cp949ByteLength(answer);
    if (const auto root = ParseJson(AnsiToUtf16(answer)); root && root->kind == JsonKind::Object) {
        for (const char* member : {"result", "school_name", "school_logo"})
            (void)AnsiToUtf8Text(GetTextValue(root->object, member));
    }
    return 0;
}
