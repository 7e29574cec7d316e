/*
 * Keeps one process-wide table of setting values behind a mutex and fills it on the first read.
 * Filling starts from the built-in defaults, then applies the config file, then any KESTRIN_<KEY>
 * environment variable, so the environment wins over the file. Only keys in the defaults table
 * ever exist; unknown keys from the file or from callers are dropped or read as empty text.
 * GetSettingNumber parses the text, and ReloadSettings rebuilds the table from scratch.
 */
#include "platform/settings/Settings.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

namespace {

// One entry of the default table; the key list is also the complete set of accepted keys.
struct SettingDefault {
    const char* key;
    const char* value;
};

// Every key with its default. Passwords keep the values that existing archives and
// content servers were made with, so they stay readable without configuration.
constexpr SettingDefault kDefaults[] = {
    {"web_host", "127.0.0.1"},
    {"content_host", "127.0.0.1"},
    {"file_host", "127.0.0.1"},
    {"ca_bundle", ""},
    {"connect_timeout", "15"},
    {"transfer_timeout", "300"},
    {"low_speed_timeout", "30"},
    {"ansi_codepage", "UTF-8"},
    {"exam_password", "sevtiqn_**35"},
    {"examtext_password", "mirolda_**35"},
    {"concept_password", "falvorinez_**35"},
    {"chapter_password", "9C21E6A0-4B7D-4F13-A5E8-6D0C93F1B7A4"},
    {"book_password", "7E02A1B6-5D3F-4a92-B8C4-19F6D0E7A2C5"},
    {"clip_password", "5A8E13D9-72C4-4e6b-9F30-D1B7E5A0934F"},
    {"zip_max_entry_size", "1073741824"},
    {"control_version", "134283264"},
    {"print_folder", ""},
    {"fixed_pauses", "0"},
    {"font_faces", ""},
};

// Strips white space at both ends: "  a b \t" becomes "a b", and all-space text becomes empty.
std::string Trim(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return std::string(text.substr(begin, end - begin));
}

std::string ConfigFilePath()
{
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // A variable that is set but empty counts as unset.
    if (configHome && *configHome)
        return std::string(configHome) + "/kestrin/kestrin.conf";
    const char* home = std::getenv("HOME");
    if (home && *home)
        return std::string(home) + "/.config/kestrin/kestrin.conf";
    // Without either variable no file is read, and defaults plus the environment decide
    // everything.
    return {};
}

// For example, "print_folder" gives "KESTRIN_PRINT_FOLDER".
std::string EnvironmentName(std::string_view key)
{
    std::string name = "KESTRIN_";
    for (char c : key)
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// The lock covers both the lazy load and each lookup, so a Reload never overlaps a read.
class CSettingsStore {
public:
    std::string Get(std::string_view key)
    {
        std::lock_guard lock(m_mutex);
        // The first Get loads; later ones only look up until Reload is called.
        if (!m_loaded)
            Load();
        auto found = m_values.find(std::string(key));
        // A copy is returned while the lock is held, so a later Reload cannot change text a caller
        // holds.
        return found == m_values.end() ? std::string() : found->second;
    }

    void Reload()
    {
        std::lock_guard lock(m_mutex);
        // Loads even when already loaded, replacing every value.
        Load();
    }

private:
    void Load()
    {
        // Clearing first means that a value removed from the file or the environment returns to
        // its default.
        m_values.clear();
        for (const auto& entry : kDefaults)
            m_values[entry.key] = entry.value;
        LoadFile();
        for (auto& [key, value] : m_values) {
            // Only known keys are looked up. A variable that is set but empty still overrides,
            // giving the empty text.
            if (const char* fromEnvironment = std::getenv(EnvironmentName(key).c_str()))
                value = fromEnvironment;
        }
        m_loaded = true;
    }

    // Lines are "key = value"; blank lines and lines starting with "#" are skipped, and
    // keys that are not known are ignored so an old file never breaks a newer program.
    void LoadFile()
    {
        const std::string path = ConfigFilePath();
        if (path.empty())
            return;
        // A missing or unreadable file gives no lines and changes nothing.
        std::ifstream file(path);
        std::string line;
        while (std::getline(file, line)) {
            const std::string trimmed = Trim(line);
            if (trimmed.empty() || trimmed[0] == '#')
                continue;
            // The split is at the first "=", so "key = a=b" gives the value "a=b"; a key that
            // appears twice keeps its last value.
            const size_t equals = trimmed.find('=');
            if (equals == std::string::npos)
                continue;
            const std::string key = Trim(std::string_view(trimmed).substr(0, equals));
            auto known = m_values.find(key);
            if (known != m_values.end())
                known->second = Trim(std::string_view(trimmed).substr(equals + 1));
        }
    }

    std::mutex m_mutex;
    bool m_loaded = false;
    std::map<std::string, std::string> m_values;
};

CSettingsStore& Store()
{
    // A function-local static is made once, on first use, and C++ makes that first use safe across
    // threads.
    static CSettingsStore store;
    return store;
}

} // namespace

std::string GetSetting(std::string_view key)
{
    return Store().Get(key);
}

int64_t GetSettingNumber(std::string_view key, int64_t fallback)
{
    const std::string text = GetSetting(key);
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be one decimal integer: "15" gives 15, "-3" gives -3, but "15s", "+5",
    // "" or a value beyond int64 give the fallback.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return fallback;
    return value;
}

void ReloadSettings()
{
    Store().Reload();
}
