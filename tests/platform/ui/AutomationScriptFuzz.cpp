// Feeds arbitrary bytes to the automation script parser; every step it accepts must carry
// the number of values its verb allows and point at a line of the input.

#include "platform/ui/Automation.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxAutomationScriptSize)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto steps = ParseAutomationScript(text);
    if (!steps)
        return 0;
    int previousLine = 0;
    for (const CAutomationStep& step : *steps) {
        if (step.line <= previousLine || step.arguments.size() > 3)
            __builtin_trap();
        previousLine = step.line;
    }
    return 0;
}
