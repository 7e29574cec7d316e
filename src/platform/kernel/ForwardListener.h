#pragma once

// Bringing the running instance forward. The first instance listens on a Unix socket
// "<name>.sock" in the user's runtime folder; a second instance, which finds the instance
// lock taken, asks it to come forward and then ends.

#include "platform/Result.h"

#include <functional>
#include <memory>
#include <string>

class CInstanceLock;

class CForwardListener {
public:
    // Starts listening for the instance named by the held lock, on a background thread.
    // Holding the lock proves that no other instance listens, so a socket file left by a
    // dead instance is removed before binding.
    //
    // onRequest runs on the listener thread, once for every valid request from a process of
    // this user. It must not touch a window: the caller hands the request over to its
    // user-interface thread (posts a window message) and returns quickly.
    //
    // Stop the listener before letting go of the lock: the socket belongs to the holder.
    static Result<CForwardListener> Start(const CInstanceLock& heldLock, std::function<void()> onRequest);

    CForwardListener(CForwardListener&&) noexcept;
    CForwardListener& operator=(CForwardListener&&) noexcept;
    CForwardListener(const CForwardListener&) = delete;
    CForwardListener& operator=(const CForwardListener&) = delete;
    // Stops the thread and removes the socket file (unless another one has replaced it).
    ~CForwardListener();

    struct CState;

private:
    explicit CForwardListener(std::unique_ptr<CState> state);

    std::unique_ptr<CState> m_state;
};

// Asks the running instance of that name to come forward: tried twice, a short pause
// between, and given up silently. True when an instance of this user answered.
bool RequestBringForward(const std::string& name);
