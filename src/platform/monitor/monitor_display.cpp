#include "platform/monitor/monitor_display.h"

#include <algorithm>

namespace platform {

void MonitorDisplay::show_text(TextScreen& screen) {
  screen.take_beeps();  // a window or a page makes no sound of its own accord
  monitor_.show_text(screen, now_ms());
  present();
}

void MonitorDisplay::show_graphics(const Framebuffer& framebuffer) {
  monitor_.show_graphics(framebuffer);
  present();
}

KeySource::Status MonitorDisplay::read_keys(std::vector<std::uint8_t>& out, int timeout_ms) {
  key_wait_begins();
  const std::int64_t deadline = timeout_ms < 0 ? -1 : now_ms() + timeout_ms;
  for (;;) {
    const bool keys_may_come = take_events();
    if (auto code = keys_.buffer().next_code()) {
      out.push_back(*code);
      return KeySource::Status::codes;
    }
    if (!keys_may_come) return KeySource::Status::end;
    if (monitor_.advance_to(now_ms())) present();
    const std::int64_t now = now_ms();
    if (deadline >= 0 && now >= deadline) return KeySource::Status::timeout;
    // Awake again for whichever comes first: the picture's next change or the deadline.
    std::int64_t wake = monitor_.next_change_ms();
    if (wake < 0 || (deadline >= 0 && deadline < wake)) wake = deadline;
    wait_for_events(wake < 0 ? -1
                             : static_cast<int>(std::clamp<std::int64_t>(wake - now, 0, 60'000)));
  }
}

}  // namespace platform
