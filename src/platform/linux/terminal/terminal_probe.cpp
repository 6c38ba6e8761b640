#include "platform/linux/terminal/terminal_probe.h"

#include <string>

#include "platform/pc/clock.h"

namespace platform {

void ask_terminal(Terminal& terminal, const ProbeQuestions& questions) {
  if (questions.any()) terminal.write_all(probe_queries(questions));
}

ProbeReplies probe_terminal(Terminal& terminal, ReplyReader& replies, ProbeQuestions questions,
                            int cols, int rows, int timeout_ms) {
  questions.attributes = true;  // the answer every terminal gives, and so the end of the wait
  ask_terminal(terminal, questions);
  ProbeReplies said;
  const std::int64_t deadline_ms = steady_now_ms() + timeout_ms;
  while (!said.answered) {
    const std::int64_t left_ms = deadline_ms - steady_now_ms();
    if (left_ms <= 0) break;
    std::optional<TerminalReply> reply = replies.wait_reply(static_cast<int>(left_ms));
    if (!reply) break;  // the time is up, or the input ended, or a signal wants handling
    said.take(*reply, cols, rows);
  }
  return said;
}

}  // namespace platform
