/*
 * Turns the "fixed_pauses" setting into a timing mode and sleeps only when that mode is Fixed.
 */
#include "platform/settings/FixedPauses.h"

#include "platform/settings/Settings.h"

#include <thread>

PauseTiming GetPauseTiming()
{
    // The setting is read on each call, so ReloadSettings takes effect at once; only exactly 1
    // selects Fixed, so 2 or text falls back to ConditionsOnly.
    return GetSettingNumber("fixed_pauses", 0) == 1 ? PauseTiming::Fixed : PauseTiming::ConditionsOnly;
}

void TakeFixedPause(std::chrono::milliseconds pause)
{
    if (GetPauseTiming() == PauseTiming::Fixed)
        std::this_thread::sleep_for(pause);
}
