// A display that is the PC's monitor itself, on a surface of its own (a desktop window, a web
// page's canvas): the VGA's picture drawn there at the key waits and the mode changes, text mode
// blinking while the program waits for a key, and the PC's keyboard, with its buffer, fed from the
// surface's key events. Each surface brings its pixels, its clock, its events and its wait.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/models/keys/key_events.h"
#include "platform/models/video/vga_monitor.h"
#include "platform/pc/display.h"
#include "platform/pc/key_source.h"

namespace platform {

class MonitorDisplay : public Display {
 public:
  static constexpr int kTextCols = 80;
  static constexpr int kTextRows = 25;

  int text_cols() const override { return kTextCols; }
  int text_rows() const override { return kTextRows; }
  void show_text(TextScreen& screen) override;
  void show_graphics(const Framebuffer& framebuffer) override;

  // Waits up to `timeout_ms` (-1: as long as it takes) for a key, the cursor blinking meanwhile,
  // and appends the next code of the keyboard buffer.
  KeySource::Status read_keys(std::vector<std::uint8_t>& out, int timeout_ms);

 protected:
  VgaMonitor& monitor() { return monitor_; }
  KeyEvents& keys() { return keys_; }

 private:
  // Milliseconds of the surface's steady clock.
  virtual std::int64_t now_ms() const = 0;
  // The program waits for a key.
  virtual void key_wait_begins() {}
  // Takes the events that came, the keys into keys(); false once no key can come any more.
  virtual bool take_events() = 0;
  // Sleeps until an event comes or `timeout_ms` passes (-1: as long as it takes).
  virtual void wait_for_events(int timeout_ms) = 0;
  // The monitor's picture onto the surface, as far as the surface does not show it yet.
  virtual void present() = 0;

  VgaMonitor monitor_;
  KeyEvents keys_;
};

// The display's keyboard as the PC's key source: it delivers the PC's codes, not a terminal's
// bytes.
class MonitorKeySource : public KeySource {
 public:
  explicit MonitorKeySource(MonitorDisplay& display) : display_(display) {}
  Status read(std::vector<std::uint8_t>& out, int timeout_ms) override {
    return display_.read_keys(out, timeout_ms);
  }

 private:
  MonitorDisplay& display_;
};

}  // namespace platform
