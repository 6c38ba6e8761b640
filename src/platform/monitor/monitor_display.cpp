#include "platform/monitor/monitor_display.h"

namespace platform {

void MonitorDisplay::show_text(TextScreen& screen) {
  screen.take_beeps();  // a window or a page makes no sound of its own accord
  monitor_.show_text(screen, surface_->now_ms());
  surface_->present(monitor_);
}

void MonitorDisplay::show_graphics(const Framebuffer& framebuffer) {
  monitor_.show_graphics(framebuffer);
  surface_->present(monitor_);
}

// The last look: the screen as the program left it, before the surface goes.
void MonitorDisplay::shutdown(TextScreen& screen) {
  if (monitor_.in_text_mode()) show_text(screen);
  surface_->close();
}

}  // namespace platform
