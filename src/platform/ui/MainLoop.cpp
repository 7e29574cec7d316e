/*
 * A task queue on one mutex and condition variable. Post and Quit may be called from any thread,
 * and Run executes the tasks in posting order on whichever thread calls it. The signal watcher
 * turns SIGTERM, SIGINT or SIGHUP into a posted Quit.
 */
#include "platform/ui/MainLoop.h"

#include <csignal>
#include <pthread.h>
#include <thread>

void CMainLoop::Post(std::function<void()> task)
{
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void CMainLoop::Quit(int exitCode)
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        m_exitCode = exitCode;
    }
    m_wake.notify_one();
}

int CMainLoop::Run()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            // Tasks are still drained after Quit. Run returns only once the queue is empty, and it
            // clears m_quit so that the loop can be run again.
            m_wake.wait(lock, [this] { return m_quit || !m_tasks.empty(); });
            if (m_tasks.empty()) {
                m_quit = false;
                return m_exitCode;
            }
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        // The task runs outside the lock, so it may Post further tasks or call Quit without
        // deadlocking.
        task();
    }
}

// The signals are blocked in the calling thread, and later threads inherit that mask. This leaves
// sigwait on the detached thread as the only taker. The loop is captured by reference and must
// outlive that thread.
void QuitLoopOnTerminationSignals(CMainLoop& loop)
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([&loop, signals] {
        int received = 0;
        if (sigwait(&signals, &received) == 0)
            loop.Post([&loop] { loop.Quit(0); });
    }).detach();
}
