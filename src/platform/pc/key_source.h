// Where the PC's keys come from: a terminal's bytes (the terminal, standard input, a test's
// script), or the key events of a surface of its own (a window, a web page). Either way they
// reach getch through the keyboard: bytes through its decoder, key events through its buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/models/keys/key_events.h"

namespace platform {

class KeySource {
 public:
  enum class Status {
    data,     // bytes were appended
    keys,     // key events were handed over, and the PC has keys in its buffer
    timeout,  // the time asked for passed with nothing to read
    wake,     // a signal event (resize, continue) is waiting to be handled
    end,      // no key can ever come again
  };
  // Where a source puts what arrived.
  struct Input {
    std::vector<std::uint8_t>& bytes;  // for the key decoder
    KeyEvents& key_events;             // for the PC's keyboard buffer
  };

  virtual ~KeySource() = default;
  // Waits up to `timeout_ms` (-1: as long as it takes) and hands over what arrived.
  virtual Status read(Input input, int timeout_ms) = 0;
};

}  // namespace platform
