#include "platform/monitor/monitor_key_source.h"

#include <algorithm>

namespace platform {

KeySource::Status MonitorKeySource::read(Input input, int timeout_ms) {
  const std::int64_t deadline = timeout_ms < 0 ? -1 : surface_.now_ms() + timeout_ms;
  for (bool waited = false;; waited = true) {
    const Surface::Events events = surface_.take_events(input.key_events);
    if (events.lost) monitor_.surface_lost();
    if (!input.key_events.buffer().empty()) return Status::keys;
    if (!events.keys_may_come) return Status::end;
    monitor_.advance_to(surface_.now_ms());
    surface_.present(monitor_);  // the blinking, or a surface lost or of a new size
    const std::int64_t now = surface_.now_ms();
    // The surface's events come in through its wait: a read that may not wait still waits once,
    // for no time, so that what has come is taken.
    if (waited && deadline >= 0 && now >= deadline) return Status::timeout;
    // Awake again for whichever comes first: the picture's next change or the deadline.
    std::int64_t wake = monitor_.next_change_ms();
    if (wake < 0 || (deadline >= 0 && deadline < wake)) wake = deadline;
    surface_.wait_for_events(
        wake < 0 ? -1 : static_cast<int>(std::clamp<std::int64_t>(wake - now, 0, 60'000)));
  }
}

}  // namespace platform
