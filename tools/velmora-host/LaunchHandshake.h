#pragma once

// The host's side of the launch handshake: waiting until the started program has read its
// launch block, or has ended without reading it, whichever comes first.

#include "platform/kernel/NamedEvent.h"

#include <chrono>
#include <sys/types.h>

enum class HandshakeResult {
    Read,          // the program signalled the read-done event
    ProgramEnded,  // the program ended first (a second instance, a crash, a stop signal)
    TimedOut,      // neither within the time-out; the program still runs
};

// Waits on the read-done event and on the program's end at the same time, without polling
// in a loop. The program is not reaped: its status stays for WaitForProgram.
HandshakeResult WaitForReadOrEnd(CNamedEvent& readDone, pid_t program, std::chrono::seconds timeout);
