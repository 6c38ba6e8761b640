/*
 * Queues whole keys and hands them out code by code.
 */
#include "platform/models/keys/key_buffer.h"

#include <utility>

namespace platform {

bool KeyBuffer::push(const PcKeyCodes& key) {
  // A key without codes counts as accepted, even when the buffer is full.
  if (key.empty()) return true;
  if (keys_.size() >= kCapacity) return false;
  keys_.push_back(key);
  return true;
}

std::optional<std::uint8_t> KeyBuffer::next_code() {
  // Comes before the queue, so a key's two codes stay together.
  if (scan_code_due_) return std::exchange(scan_code_due_, std::nullopt);
  if (keys_.empty()) return std::nullopt;
  PcKeyCodes key = keys_.front();
  keys_.pop_front();
  if (key.codes().size() == 2) scan_code_due_ = key.codes()[1];
  return key.codes()[0];
}

}  // namespace platform
