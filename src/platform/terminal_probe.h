// Asking the terminal, once, what it can show.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/probe_replies.h"
#include "platform/terminal.h"

namespace platform {

inline constexpr int kProbeTimeoutMs = 100;  // a terminal that has not answered by then never will

struct ProbeResult {
  ProbeReplies replies;
  std::vector<std::uint8_t> typed;  // keys pressed while the terminal was being asked
};

ProbeResult probe_terminal(Terminal& terminal, bool ask_kitty, int timeout_ms = kProbeTimeoutMs);

}  // namespace platform
