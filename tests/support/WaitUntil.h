#pragma once

// For tests that wait on another thread or program: polls a condition until it holds, with a
// watchdog so a fault fails the test instead of hanging it. Tests that own a window thread use
// PumpUntil instead, which also takes that thread's messages.

#include <chrono>
#include <thread>

template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds watchdog,
               std::chrono::milliseconds poll = std::chrono::milliseconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + watchdog;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(poll);
    }
    return true;
}
