#include "platform/pc/messages.h"

#include <errno.h>

#include <cstdio>

namespace platform::messages {

void report(std::string_view text) {
  std::string line = printable(program_invocation_short_name);
  line += ": ";
  line += text;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace platform::messages
