#pragma once

// The user-interface thread's loop: tasks posted from any thread run on the thread that
// runs the loop, in the order they were posted, until the loop is told to quit.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

class CMainLoop {
public:
    void Post(std::function<void()> task);
    void Quit(int exitCode = 0);

    // Runs posted tasks until Quit; returns the exit code given to Quit.
    int Run();

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_quit = false;
    int m_exitCode = 0;
};

// Makes SIGTERM, SIGINT and SIGHUP close the loop as closing the window would. Call once
// from the main thread before any other thread starts, so that every thread inherits the
// blocked signal mask.
void QuitLoopOnTerminationSignals(CMainLoop& loop);
