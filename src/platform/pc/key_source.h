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

}  // namespace platform
