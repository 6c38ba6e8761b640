// Key bytes from a descriptor: the terminal in raw mode, or standard input.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pc/key_source.h"

namespace platform {

// Reads a descriptor it does not own. A second descriptor, if any, wakes the wait when it
// becomes readable.
class FdKeySource : public KeySource {
 public:
  FdKeySource(int fd, int wake_fd) : fd_(fd), wake_fd_(wake_fd) {}
  Status read(std::vector<std::uint8_t>& out, int timeout_ms) override;

 private:
  int fd_;
  int wake_fd_;
};

}  // namespace platform
