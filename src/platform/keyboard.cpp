#include "platform/keyboard.h"

#include <time.h>

#include <algorithm>

namespace platform {

std::int64_t steady_now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

Keyboard::Keyboard(std::unique_ptr<KeySource> source, Clock clock)
    : source_(std::move(source)), clock_(std::move(clock)) {}

void Keyboard::feed(std::span<const std::uint8_t> bytes) { decoder_.feed(bytes, clock_()); }

Keyboard::Result Keyboard::wait() {
  for (;;) {
    if (auto code = decoder_.next_code()) return {Event::key, *code};
    if (!codes_.empty()) {
      std::uint8_t code = codes_.front();
      codes_.pop_front();
      return {Event::key, code};
    }
    int timeout_ms = -1;
    if (auto expiry = decoder_.expiry_ms())
      timeout_ms = static_cast<int>(std::clamp<std::int64_t>(*expiry - clock_(), 0, 60000));
    buffer_.clear();
    switch (source_->read(buffer_, timeout_ms)) {
      case KeySource::Status::data: decoder_.feed(buffer_, clock_()); break;
      case KeySource::Status::codes:
        codes_.insert(codes_.end(), buffer_.begin(), buffer_.end());
        break;
      case KeySource::Status::timeout:
        // The source waited as long as it was asked to: whatever is pending has had its pause.
        if (auto expiry = decoder_.expiry_ms()) decoder_.expire(std::max(*expiry, clock_()));
        break;
      case KeySource::Status::wake: return {Event::wake, 0};
      case KeySource::Status::end:
        // A sequence cut short by the end of input is settled as after a pause.
        if (auto expiry = decoder_.expiry_ms()) decoder_.expire(*expiry);
        if (auto code = decoder_.next_code()) return {Event::key, *code};
        return {Event::end, 0};
    }
  }
}

}  // namespace platform
