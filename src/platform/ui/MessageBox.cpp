/*
 * Message boxes without a display. The text goes to the optional log sink and to stderr. The
 * answer is taken from a first-in, first-out queue of scripted answers, or is OK when the queue is
 * empty, and an OK-only box is always answered OK.
 */
#include "platform/ui/MessageBox.h"

#include <cstdio>
#include <deque>
#include <mutex>

namespace {

std::mutex g_mutex;
std::function<void(const std::string&)> g_logSink;
std::deque<MessageBoxAnswer> g_queuedAnswers;

// An OK-only box still pops one queued answer. So a queued Cancel is used up by an OK box and
// reported as OK, which shifts later answers by one.
MessageBoxAnswer NextAnswer(MessageBoxButtons buttons)
{
    std::lock_guard lock(g_mutex);
    MessageBoxAnswer answer = MessageBoxAnswer::Ok;
    if (!g_queuedAnswers.empty()) {
        answer = g_queuedAnswers.front();
        g_queuedAnswers.pop_front();
    }
    if (buttons == MessageBoxButtons::Ok)
        answer = MessageBoxAnswer::Ok;
    return answer;
}

} // namespace

MessageBoxAnswer ShowMessageBox(const std::string& text, MessageBoxButtons buttons, MessageBoxIcon /*icon*/)
{
    // The sink is copied under the lock and called outside it. This way the sink may itself queue
    // answers or replace the sink without deadlocking on g_mutex.
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard lock(g_mutex);
        sink = g_logSink;
    }
    if (sink)
        sink("[message] " + text);
    std::fprintf(stderr, "%s\n", text.c_str());
    return NextAnswer(buttons);
}

void SetMessageLogSink(std::function<void(const std::string&)> sink)
{
    std::lock_guard lock(g_mutex);
    g_logSink = std::move(sink);
}

void QueueMessageBoxAnswer(MessageBoxAnswer answer)
{
    std::lock_guard lock(g_mutex);
    g_queuedAnswers.push_back(answer);
}
