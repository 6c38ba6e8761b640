// A display that is the PC's monitor itself, on a surface of its own (a desktop window, a web
// page's canvas): the VGA's picture drawn there at the key waits and the mode changes. The
// display owns the surface; the monitor's key source borrows it to wait for the keys.
#pragma once

#include <memory>

#include "platform/monitor/surface.h"
#include "platform/pc/display.h"

namespace platform {

class MonitorDisplay final : public Display {
 public:
  static constexpr int kTextCols = 80;
  static constexpr int kTextRows = 25;

  explicit MonitorDisplay(std::unique_ptr<Surface> surface) : surface_(std::move(surface)) {}

  int text_cols() const override { return kTextCols; }
  int text_rows() const override { return kTextRows; }
  void show_text(TextScreen& screen) override;
  void enter_graphics() override {}
  void show_graphics(const Framebuffer& framebuffer) override;
  void leave_graphics() override {}
  void key_wait_begins() override { surface_->key_wait_begins(); }
  void shutdown(TextScreen& screen) override;

  Surface& surface() { return *surface_; }
  VgaMonitor& monitor() { return monitor_; }

 private:
  std::unique_ptr<Surface> surface_;
  VgaMonitor monitor_;
};

}  // namespace platform
