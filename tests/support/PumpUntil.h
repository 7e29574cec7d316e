#pragma once

// For tests that own a window thread: takes that thread's window messages and GTK events until
// a condition holds, with a watchdog so a fault fails the test instead of hanging it.

#include "platform/ui/MessageCore.h"

#include <chrono>

template <typename Condition>
bool PumpUntil(Condition condition, std::chrono::milliseconds watchdog = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + watchdog;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        CMessage message;
        while (PeekMessage(message, PeekMode::Remove))
            DispatchMessage(message);
        WaitMessage(std::chrono::milliseconds(50));
    }
    return true;
}
