// The keys of the monitor's surface as the PC's key source: its key events for the keyboard's own
// buffer, the wait for them, and meanwhile the picture's blinking drawn as it comes.
#pragma once

#include "platform/monitor/monitor_display.h"
#include "platform/pc/key_source.h"

namespace platform {

class MonitorKeySource final : public KeySource {
 public:
  // Borrows the display's surface and monitor: the display outlives it.
  explicit MonitorKeySource(MonitorDisplay& display)
      : surface_(display.surface()), monitor_(display.monitor()) {}
  Status read(Input input, int timeout_ms) override;

 private:
  Surface& surface_;
  VgaMonitor& monitor_;
};

}  // namespace platform
