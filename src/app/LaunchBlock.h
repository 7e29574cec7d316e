#pragma once

// The launch handshake with the host: the launch block, the read-done event and the
// single-instance lock, by the names the host uses.

#include <string>

struct CLaunchValues;

inline constexpr const char* kInstanceMutexName = "KESTRIN_MUTEX";
inline constexpr const char* kLaunchBlockName = "__VELMORA_MEM_SHARE_MAPPING_NAME__";
inline constexpr const char* kReadDoneEventName = "__VELMORA_MEM_SHARE_TO_SERVER_HANDLE_NAME__";

enum class LaunchReadResult {
    Stored,         // all eight values were stored
    Missing,        // no block, or an empty one
    TooFewFields,   // the fields present were stored, but fewer than eight
};

struct LaunchReadOutcome {
    LaunchReadResult result = LaunchReadResult::Missing;
    size_t fieldCount = 0;
};

// Reads the launch block, signals the read-done event (always, also when the block is
// missing) and stores the launch values into `values`. The eight values were stored when
// the result is Stored.
LaunchReadOutcome ReadLaunchParameters(CLaunchValues& values);

// The action-log line that records the launch values read: its fixed text in the ANSI code
// page, and every value, which comes from the host, escaped as outside values are.
std::string DescribeLaunchValues(const CLaunchValues& values);
