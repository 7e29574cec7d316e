#pragma once

// Installation settings: a "key = value" file ($XDG_CONFIG_HOME/kestrin/kestrin.conf), then
// environment variables KESTRIN_<KEY> (upper case), then the built-in defaults. Every key
// the programs read is listed with its default in Settings.cpp and in docs/configuration.md.
// Values are never logged: several keys are passwords.

#include <cstdint>
#include <string>
#include <string_view>

// The value of a known key. Unknown keys give the empty text.
std::string GetSetting(std::string_view key);

// The value read as a decimal integer, or the fallback when it is not one.
int64_t GetSettingNumber(std::string_view key, int64_t fallback);

// Reads the file and the environment again (tests change both).
void ReloadSettings();
