#pragma once

// The fixed pauses of the original platform. Its editing control and file layers settled
// asynchronously, so the program paused after unpacking, before reading a page count and
// between tests for the QR encoder's picture. Here every one of those operations is finished
// when its call returns, and each step waits for the condition it needs instead. The setting
// "fixed_pauses" = 1 restores the fixed pauses for set-ups that rely on the old timing.

#include <chrono>

enum class PauseTiming {
    ConditionsOnly, // the default: wait only for what a step needs
    Fixed,          // "fixed_pauses" = 1: take every fixed pause as well
};

PauseTiming GetPauseTiming();

// Sleeps for the pause when the fixed pauses are restored, and returns at once otherwise.
void TakeFixedPause(std::chrono::milliseconds pause);
