// Key bytes from a descriptor: the terminal in raw mode, or standard input.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/linux/terminal/descriptor.h"
#include "platform/pc/key_source.h"

namespace platform {

// Reads a descriptor it borrows (the terminal's, which the terminal owns, or standard input). A
// second one, if any, wakes the wait when it becomes readable. When both are ready they take
// turns: a flood of signal events never holds a typed key back, nor a flood of keys an event.
class FdKeySource : public KeySource {
 public:
  explicit FdKeySource(BorrowedFd fd, BorrowedFd wake = BorrowedFd()) : fd_(fd), wake_(wake) {}
  Status read(Input input, int timeout_ms) override;

 private:
  BorrowedFd fd_;
  BorrowedFd wake_;
  bool woke_last_ = false;  // the last read that had both to serve served the wake
};

}  // namespace platform
