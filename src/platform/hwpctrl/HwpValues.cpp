// Parameter set items, the document options and reading local pictures.

#include "docengine/DocumentFile.h"
#include "docengine/PictureFile.h"
#include "platform/hwpctrl/Hwpctrl.h"

#include <charconv>
#include <cstdio>
#include <memory>

// An int32 is returned as it is. Text is parsed with std::from_chars, which reads only leading
// decimal digits with an optional '-' and leaves the number at 0 when none are found or the value
// does not fit in int32: "42px" gives 42, but " 7", "+7" and "abc" give 0. A set or any other
// content also gives 0.
int32_t CHwpVariant::GetInteger() const
{
    if (const auto* value = std::get_if<int32_t>(&m_value))
        return *value;
    if (const auto* text = std::get_if<std::string>(&m_value)) {
        int32_t number = 0;
        std::from_chars(text->data(), text->data() + text->size(), number);
        return number;
    }
    return 0;
}

// A number comes back in decimal, so -5 gives "-5". A set or any other content gives an empty
// string, which cannot be told apart from stored empty text.
std::string CHwpVariant::GetText() const
{
    if (const auto* text = std::get_if<std::string>(&m_value))
        return *text;
    if (const auto* value = std::get_if<int32_t>(&m_value))
        return std::to_string(*value);
    return {};
}

// Returns the shared pointer itself, so the caller and this variant hold the same set. Any other
// content gives null.
std::shared_ptr<CHwpParameterSet> CHwpVariant::GetSet() const
{
    if (const auto* set = std::get_if<std::shared_ptr<CHwpParameterSet>>(&m_value))
        return *set;
    return nullptr;
}

// insert_or_assign replaces the value of an item that already has this name, so a set never holds
// the same item twice.
void CHwpParameterSet::PutItemValue(std::string_view item, CHwpVariant value)
{
    m_items.insert_or_assign(std::string(item), std::move(value));
}

// A missing item yields a default-constructed variant rather than an error, so GetInteger on it
// gives 0 and GetText gives "". Use HasItem to tell a missing item from a stored zero.
CHwpVariant CHwpParameterSet::GetItemValue(std::string_view item) const
{
    auto found = m_items.find(item);
    return found == m_items.end() ? CHwpVariant() : found->second;
}

bool CHwpParameterSet::HasItem(std::string_view item) const
{
    return m_items.find(item) != m_items.end();
}

// Removing an item that is not there does nothing.
void CHwpParameterSet::RemoveItem(std::string_view item)
{
    auto found = m_items.find(item);
    if (found != m_items.end())
        m_items.erase(found);
}

namespace {

// Only spaces and tabs are removed, so a newline or carriage return stays part of the name or
// value.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Only these four exact spellings count as true, so "yes", "on" or "tRUE" all read as false.
bool IsTrue(std::string_view value)
{
    return value == "true" || value == "1" || value == "TRUE" || value == "True";
}

// -1 marks a character that is not a hexadecimal digit; callers test for it before using the
// value.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// Splits the text at ';' into "name:value" pieces and sets the known flags. Pieces without a colon
// and unknown names are skipped, names are case-sensitive, and a later piece overrides an earlier
// one. Flags not named keep the defaults of CDocumentOptions. Example: " lock : 1;forceopen:yes"
// sets lock to true and forceOpen to false.
CDocumentOptions ParseDocumentOptions(std::string_view options)
{
    CDocumentOptions parsed;
    while (!options.empty()) {
        size_t end = options.find(';');
        std::string_view option = options.substr(0, end);
        // The last piece has no ';', so options becomes empty and the loop ends. Empty pieces such
        // as those from ";;" have no colon and are skipped.
        options = end == std::string_view::npos ? std::string_view() : options.substr(end + 1);
        size_t colon = option.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string_view name = Trim(option.substr(0, colon));
        bool value = IsTrue(Trim(option.substr(colon + 1)));
        if (name == "suspendpassword")
            parsed.suspendPassword = value;
        else if (name == "forceopen")
            parsed.forceOpen = value;
        else if (name == "lock")
            parsed.lock = value;
    }
    return parsed;
}

Result<std::vector<uint8_t>> ReadLocalPicture(const std::string& address)
{
    std::string path = address;
    if (address.rfind("file://", 0) == 0) {
        // "file:///tmp/a%20b.png": only local files, with percent escapes decoded.
        std::string_view rest = std::string_view(address).substr(7);
        if (rest.rfind("localhost/", 0) == 0)
            rest.remove_prefix(9);
        if (rest.empty() || rest.front() != '/')
            return MakeError(ErrorKind::Unsupported, "only local file addresses are read");
        path.clear();
        for (size_t i = 0; i < rest.size(); ++i) {
            // An escape is decoded only when two hexadecimal digits follow the '%'. Otherwise the
            // '%' is copied literally, so "a%2" stays "a%2" while "a%20b" becomes "a b".
            if (rest[i] == '%' && i + 2 < rest.size() && HexDigit(rest[i + 1]) >= 0 && HexDigit(rest[i + 2]) >= 0) {
                char decoded = static_cast<char>(HexDigit(rest[i + 1]) * 16 + HexDigit(rest[i + 2]));
                // "%00" is refused rather than put into the path.
                if (decoded == '\0')
                    return MakeError(ErrorKind::Refused, "a file address may not hold a NUL");
                path += decoded;
                // Skips the two digits just consumed; the loop's own ++i passes the '%'.
                i += 2;
            } else {
                path += rest[i];
            }
        }
    } else if (address.find("://") != std::string::npos) {
        return MakeError(ErrorKind::Unsupported, "no fetcher for this address is bound");
    }
    return ReadPictureBytes(path);
}
