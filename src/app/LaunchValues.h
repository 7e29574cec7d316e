#pragma once

// The launch block's text as fields: the separator, and the eight launch values stored from
// the fields in their order. The main window reads the block once at start-up into its run's
// values (storage/RunValues.h).

#include "storage/RunValues.h"
#include "storage/SplitText.h"

#include <cstdint>
#include <string>
#include <vector>

// The separator between the fields of the launch block.
inline constexpr const char* kLaunchFieldSeparator = "|,|";

// Stores the fields in launch-value order (fields after the eighth are ignored) and tells
// how many were present.
size_t StoreLaunchFields(const std::vector<std::string>& fields, CLaunchValues& values);

// The C library's atoi, taken as unsigned 32 bits.
uint32_t ReadLaunchNumber(const std::string& text);
