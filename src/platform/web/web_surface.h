// The PC's screen on a web page: the monitor's picture on the page's canvas at the largest whole
// scale the canvas holds, black around it, and the PC's keys from the page's key events. The page
// lives while the program waits for a key; between those waits the program runs, as on the PC, in
// much less time than a person can see.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/monitor/surface.h"

namespace platform {

class WebSurface final : public Surface {
 public:
  std::int64_t now_ms() const override;
  void key_wait_begins() override;
  Events take_events(KeyEvents& keys) override;
  void wait_for_events(int timeout_ms) override;
  void present(VgaMonitor& monitor) override;

 private:
  bool stopped_ = false;
  std::vector<std::uint32_t> canvas_;  // the canvas's pixels, as the page takes them (RGBA)
};

}  // namespace platform
