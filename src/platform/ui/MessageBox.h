#pragma once

// Modal message boxes. Without a display (the headless backend) the text goes to the
// message log sink and to stderr, and the box is answered from the automation answers
// queued for it, or with OK.

#include <functional>
#include <string>

enum class MessageBoxButtons { Ok, OkCancel };
enum class MessageBoxIcon { None, Information, Warning, Error, Question };
enum class MessageBoxAnswer { Ok = 1, Cancel = 2 };

MessageBoxAnswer ShowMessageBox(const std::string& text, MessageBoxButtons buttons = MessageBoxButtons::Ok,
                                MessageBoxIcon icon = MessageBoxIcon::None);

// Where the headless backend writes every message box text (the application's action log).
void SetMessageLogSink(std::function<void(const std::string&)> sink);

// Queues the answer of the next headless message box (tests and automation scripts).
void QueueMessageBoxAnswer(MessageBoxAnswer answer);
