// The keyboard of the PC: key codes one at a time, from the bytes of a key source.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/key_source.h"

namespace platform {

// Milliseconds of a steady clock.
using Clock = std::function<std::int64_t()>;
std::int64_t steady_now_ms();

class Keyboard {
 public:
  enum class Event { key, wake, end };
  struct Result {
    Event event = Event::end;
    std::uint8_t code = 0;
  };

  explicit Keyboard(std::unique_ptr<KeySource> source, Clock clock = steady_now_ms);

  // The next key code; waits for one. Returns early for a signal event.
  Result wait();
  // Bytes that arrived another way (typed while the terminal was being asked something).
  void feed(std::span<const std::uint8_t> bytes);

 private:
  std::unique_ptr<KeySource> source_;
  Clock clock_;
  KeyDecoder decoder_;
  std::vector<std::uint8_t> buffer_;
  std::deque<std::uint8_t> codes_;  // from a source that knows the PC's codes
};

}  // namespace platform
