#pragma once

// The passwords of the content archives, from the settings. Never written to a log.

#include <string>

// The configured password of a content archive kind ("examtext", "exam", "concept").
std::string GetArchivePassword(const std::string& kind);
