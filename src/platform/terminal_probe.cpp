/*
 * Sends the queries, then gathers the terminal's input until the replies count as answered, the
 * time is up or reading fails, keeping the keys typed meanwhile apart from the replies.
 */
#include "platform/terminal_probe.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/keyboard.h"

namespace platform {

ProbeResult probe_terminal(Terminal& terminal, bool ask_kitty, int timeout_ms) {
  std::vector<std::uint8_t> queries = probe_queries(ask_kitty);
  terminal.write_all({reinterpret_cast<const char*>(queries.data()), queries.size()});

  ProbeResult result;
  std::vector<std::uint8_t> input;
  const std::int64_t deadline = steady_now_ms() + timeout_ms;
  for (;;) {
    // Worked out anew on each pass, so that neither a signal nor a trickle of bytes stretches the
    // wait: with 100 ms allowed and 30 gone, poll gets 70.
    std::int64_t left = deadline - steady_now_ms();
    if (left <= 0) break;
    pollfd p{terminal.fd(), POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    std::uint8_t buffer[1024];
    ssize_t n = read(terminal.fd(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    input.insert(input.end(), buffer, buffer + n);
    // A reply may be split between two reads, so `input` lives on from pass to pass.
    std::vector<std::uint8_t> typed = take_probe_replies(input, result.replies);
    result.typed.insert(result.typed.end(), typed.begin(), typed.end());
    if (result.replies.answered) break;
  }
  // What is still unfinished goes to the keyboard, whose decoder swallows a late reply whole.
  result.typed.insert(result.typed.end(), input.begin(), input.end());
  return result;
}

}  // namespace platform
