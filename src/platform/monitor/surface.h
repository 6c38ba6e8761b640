// A surface of its own that the PC's monitor is drawn on and whose keys are the PC's: a desktop
// window, a web page's canvas. Each brings its pixels, its clock, its events and its wait; the
// monitor display draws on it, and the monitor's key source waits on it for keys.
#pragma once

#include <cstdint>

#include "platform/models/keys/key_events.h"
#include "platform/models/video/vga_monitor.h"

namespace platform {

class Surface {
 public:
  // What the events taken said.
  struct Events {
    bool keys_may_come = true;  // false once no key can come any more (the surface was closed)
    bool lost = false;          // the surface lost what it showed (a window uncovered)
  };

  virtual ~Surface() = default;
  // Milliseconds of the surface's steady clock.
  virtual std::int64_t now_ms() const = 0;
  // The program waits for a key.
  virtual void key_wait_begins() {}
  // Takes the events that came, as far as the last wait brought them in; its key events go to
  // `keys`, each batch ended by events_done().
  virtual Events take_events(KeyEvents& keys) = 0;
  // Sleeps until an event comes or `timeout_ms` passes (-1: as long as it takes; 0: not at all),
  // and brings in the events that came.
  virtual void wait_for_events(int timeout_ms) = 0;
  // `monitor`'s picture onto the surface, as far as the surface does not show it yet: the whole
  // surface again when its size changed.
  virtual void present(VgaMonitor& monitor) = 0;
  // The program has ended: the surface goes.
  virtual void close() {}
};

}  // namespace platform
