#pragma once

// The host's side of the launch handshake: waiting until the started program has read its
// launch block, or has ended without reading it, whichever comes first; and waiting for a
// started program's end with a time limit. Both wait on the program's process descriptor
// instead of polling.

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

enum class ProgramEnd { Ended, StillRunning };

// Waits until the program ends, at most the time-out. The program is not reaped. Without a
// process descriptor (a kernel before 5.3) it waits for the end without a limit.
ProgramEnd WaitForEnd(pid_t program, std::chrono::milliseconds timeout);
