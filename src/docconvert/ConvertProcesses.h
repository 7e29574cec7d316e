#pragma once

// Converts many documents on all processors: every document in a child process of its own,
// at most `workers` at a time. A document that makes the engine fail, or even crash, costs
// only its own child; the others go on and its outcome says what happened.

#include "docconvert/ConvertDocument.h"
#include "docconvert/ConvertOptions.h"
#include "platform/Result.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct CConvertOutcome {
    bool converted = false;
    CConverted result;    // what the conversion reported
    std::string message;  // why it failed
};

using ConvertOne = std::function<Result<CConverted>(const CConvertJob&)>;
// Called in the parent, in the order the conversions end.
using ReportOutcome = std::function<void(size_t job, const CConvertOutcome& outcome)>;

void ConvertInChildProcesses(const std::vector<CConvertJob>& jobs, int workers, const ConvertOne& convert,
                             const ReportOutcome& report);
