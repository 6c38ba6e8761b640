// The PC's screen on a web page: the VGA's picture on the page's canvas at the largest whole scale
// the canvas holds, black around it, and the PC's keys, with its fifteen-key buffer, from the
// page's key events. The page lives while the program waits for a key; between those waits the
// program runs, as on the PC, in much less time than a person can see.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/display.h"
#include "platform/key_events.h"
#include "platform/key_source.h"
#include "platform/picture_fit.h"
#include "platform/vga_raster.h"

namespace platform {

class WebDisplay : public Display {
 public:
  static constexpr int kTextCols = 80;
  static constexpr int kTextRows = 25;

  int text_cols() const override { return kTextCols; }
  int text_rows() const override { return kTextRows; }
  void show_text(TextScreen& screen) override;
  void enter_graphics(ReplyReader&) override {}  // a page has no terminal to ask
  void show_graphics(const Framebuffer& framebuffer) override;
  void leave_graphics() override {}
  void handle_events(unsigned) override {}  // a page has no signals
  void shutdown(TextScreen& screen) override;

  // Waits up to `timeout_ms` (-1: as long as it takes) for a key, the cursor blinking meanwhile,
  // and appends the next code of the keyboard buffer.
  KeySource::Status read_keys(std::vector<std::uint8_t>& out, int timeout_ms);

 private:
  void take_key_events();
  void draw_text_now();
  void blink_now();
  // The picture onto the canvas: only what changed since the last time, or everything after the
  // canvas itself changed.
  void present();

  KeyEvents keys_;
  bool stopped_ = false;
  bool text_shown_ = false;           // the canvas shows text mode, which blinks
  std::vector<TextCell> text_cells_;  // the text screen last shown, for the blinking
  int cursor_col_ = 0;
  int cursor_row_ = 0;
  std::int64_t next_blink_ms_ = 0;
  ScreenImage picture_;  // what the canvas is to show
  ScreenImage shown_;    // what it shows
  PictureSize canvas_size_;
  std::vector<std::uint32_t> canvas_;  // the canvas's pixels, as the page takes them (RGBA)
};

// The page's keyboard as the PC's key source: it delivers the PC's codes, not a terminal's bytes.
class WebKeySource : public KeySource {
 public:
  explicit WebKeySource(WebDisplay& display) : display_(display) {}
  Status read(std::vector<std::uint8_t>& out, int timeout_ms) override {
    return display_.read_keys(out, timeout_ms);
  }

 private:
  WebDisplay& display_;
};

}  // namespace platform
