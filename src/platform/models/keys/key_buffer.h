// The PC's keyboard buffer: keys pressed while the program is busy wait here, fifteen at the
// most, as the BIOS keeps them; a key pressed when it is full is lost. A key of two codes takes
// one place, and leaves it when getch takes its first code. No I/O.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "platform/models/keys/pc_keyboard.h"

namespace platform {

class KeyBuffer {
 public:
  static constexpr std::size_t kCapacity = 15;

  // False when the buffer is full and the key is lost.
  bool push(const PcKeyCodes& key);
  std::optional<std::uint8_t> next_code();
  bool empty() const { return keys_.empty() && !scan_code_due_; }

 private:
  std::deque<PcKeyCodes> keys_;
  std::optional<std::uint8_t> scan_code_due_;  // the second code of a key already taken
};

}  // namespace platform
