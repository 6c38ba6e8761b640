// Where key bytes come from: the terminal, standard input, or a test's script; or, from a window,
// the PC's key codes themselves.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

class KeySource {
 public:
  enum class Status {
    data,     // bytes were appended
    codes,    // the PC's key codes were appended: nothing to decode
    timeout,  // the time asked for passed with nothing to read
    wake,     // a signal event (resize, continue) is waiting to be handled
    end,      // no key can ever come again
  };

  virtual ~KeySource() = default;
  // Waits up to `timeout_ms` (-1: as long as it takes) and appends what arrived to `out`.
  virtual Status read(std::vector<std::uint8_t>& out, int timeout_ms) = 0;
};

// Reads a descriptor: the terminal in raw mode, or standard input. A second descriptor, if any,
// wakes the wait when it becomes readable.
class FdKeySource : public KeySource {
 public:
  FdKeySource(int fd, int wake_fd) : fd_(fd), wake_fd_(wake_fd) {}
  Status read(std::vector<std::uint8_t>& out, int timeout_ms) override;

 private:
  int fd_;
  int wake_fd_;
};

}  // namespace platform
