#include "platform/pc/keyboard.h"

#include <algorithm>

namespace platform {

Keyboard::Keyboard(std::unique_ptr<KeySource> source, Clock clock)
    : source_(std::move(source)), clock_(std::move(clock)) {
  // Had at start, so that reading a key needs no memory of its own.
  buffer_.reserve(kReadBytes);
}

Keyboard::Read Keyboard::read_once(std::optional<std::int64_t> deadline_ms) {
  const std::optional<std::int64_t> expiry_ms = decoder_.expiry_ms();
  const bool for_the_pause = expiry_ms && (!deadline_ms || *expiry_ms <= *deadline_ms);
  const std::optional<std::int64_t> until_ms = for_the_pause ? expiry_ms : deadline_ms;
  int timeout_ms = -1;
  if (until_ms)
    timeout_ms = static_cast<int>(std::clamp<std::int64_t>(*until_ms - clock_(), 0, 60000));
  buffer_.clear();
  switch (source_->read({buffer_, key_events_}, timeout_ms)) {
    case KeySource::Status::data: decoder_.feed(buffer_, clock_()); return Read::data;
    case KeySource::Status::keys: return Read::data;
    case KeySource::Status::timeout:
      if (!for_the_pause) return Read::deadline;
      // The source waited as long as it was asked to: whatever is pending has had its pause.
      decoder_.expire(std::max(*expiry_ms, clock_()));
      return Read::pause_over;
    case KeySource::Status::wake: return Read::wake;
    case KeySource::Status::end: break;
  }
  // A sequence cut short by the end of input is settled as after a pause.
  ended_ = true;
  if (auto expiry = decoder_.expiry_ms()) decoder_.expire(*expiry);
  return Read::end;
}

Keyboard::Result Keyboard::wait() {
  for (;;) {
    if (auto reply = decoder_.next_reply()) return {Event::reply, 0, std::move(*reply)};
    if (auto code = decoder_.next_code()) return {Event::key, *code, {}};
    if (auto code = key_events_.buffer().next_code()) return {Event::key, *code, {}};
    if (wake_pending_) {
      wake_pending_ = false;
      return {Event::wake, 0, {}};
    }
    if (ended_) return {Event::end, 0, {}};
    if (read_once(std::nullopt) == Read::wake) return {Event::wake, 0, {}};
  }
}

std::optional<TerminalReply> Keyboard::wait_reply(int timeout_ms) {
  const std::int64_t deadline_ms = clock_() + timeout_ms;
  for (;;) {
    if (auto reply = decoder_.next_reply()) return reply;
    // A signal event noted before does not end this wait: whoever waits has taken it.
    if (ended_ || clock_() >= deadline_ms) return std::nullopt;
    switch (read_once(deadline_ms)) {
      case Read::deadline: return std::nullopt;
      case Read::wake: wake_pending_ = true; return std::nullopt;
      default: break;
    }
  }
}

void Keyboard::answers_due(const AnswerForms& forms, int within_ms) {
  decoder_.answers_due(forms, within_ms > 0 && forms.any()
                                  ? std::optional<std::int64_t>(clock_() + within_ms)
                                  : std::nullopt);
}

}  // namespace platform
