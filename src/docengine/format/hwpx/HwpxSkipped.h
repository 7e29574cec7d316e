#pragma once

// What a document holds that the model cannot show yet, one entry per kind ("table",
// "underline", ...), so that the caller can report each kind once.

#include <set>
#include <string>

using HwpxSkippedKinds = std::set<std::string>;

// A header or footer control after the first of its kind in a section: the word processor
// shows the new one from its page on, the model keeps one per section.
inline constexpr char kAreaChangeInSection[] = "header or footer change inside a section";
