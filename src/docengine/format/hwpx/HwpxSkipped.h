#pragma once

// What a document holds that the model cannot show yet, one entry per kind ("table",
// "underline", ...), so that the caller can report each kind once.

#include <set>
#include <string>

using HwpxSkippedKinds = std::set<std::string>;
