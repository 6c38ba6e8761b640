// Asking the terminal what it can show. The answers come through the keyboard, as every byte the
// terminal sends does: keys typed meanwhile wait there for getch.
#pragma once

#include "platform/linux/terminal/terminal.h"
#include "platform/models/terminal/probe_replies.h"
#include "platform/models/terminal/terminal_reply.h"

namespace platform {

inline constexpr int kProbeTimeoutMs = 100;  // a terminal that has not answered by then never will

// Sends the questions and goes on at once: the answers are taken as they come.
void ask_terminal(Terminal& terminal, const ProbeQuestions& questions);

// Sends the questions, the device attributes last, and reads the answers until those come back or
// the time is up. The window is `cols` × `rows` cells.
ProbeReplies probe_terminal(Terminal& terminal, ReplyReader& replies, ProbeQuestions questions,
                            int cols, int rows, int timeout_ms = kProbeTimeoutMs);

}  // namespace platform
