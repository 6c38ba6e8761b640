/*
 * Puts one-line messages on standard error, either from a heap string through stdio or, when
 * memory is gone, from a stack buffer straight to write.
 */
#include "platform/pc/messages.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::messages {

void report(std::string_view text) {
  std::string line = printable(program_invocation_short_name);
  line += ": ";
  line += text;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void refuse_to_start(std::string_view why) {
  report(why);
  std::exit(2);
}

void report_without_memory(std::string_view text) {
  char line[512];
  std::size_t n = 0;
  auto put = [&](std::string_view bytes) {
    // One byte stays free for the newline. A name cut after 64 escaped bytes takes 256, the dots
    // and the colon five more, so 250 bytes of text still fit in 512.
    std::size_t k = std::min(bytes.size(), sizeof line - 1 - n);
    std::memcpy(line + n, bytes.data(), k);
    n += k;
  };
  constexpr std::size_t kShownNameBytes = 64;
  std::string_view name = program_invocation_short_name;
  for (std::size_t i = 0; i < name.size() && i < kShownNameBytes; ++i) {
    auto byte = static_cast<unsigned char>(name[i]);
    char escaped[5];
    if (byte >= 0x20 && byte < 0x7F) {
      put(std::string_view(name.data() + i, 1));
    } else {
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      put(escaped);
    }
  }
  if (name.size() > kShownNameBytes) put("...");
  put(": ");
  put(text.substr(0, sizeof line / 2));
  line[n++] = '\n';
  for (std::size_t done = 0; done < n;) {
    ssize_t k = ::write(STDERR_FILENO, line + done, n - done);
    if (k < 0 && errno == EINTR) continue;
    // Any failure but an interruption ends the message silently, since standard error was the last
    // place to report to.
    if (k <= 0) return;
    done += static_cast<std::size_t>(k);
  }
}

}  // namespace platform::messages
