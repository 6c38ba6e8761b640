// What the PC's monitor shows over time: the VGA's picture of the text screen or of the video
// memory, which in text mode changes by itself as the cursor and the blinking characters blink;
// and, for a surface of any size that shows it (a window, a web page's canvas), what of that
// surface must be drawn again. Time is a parameter. No I/O.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/models/text/text_screen.h"
#include "platform/models/video/framebuffer.h"
#include "platform/models/video/picture_fit.h"
#include "platform/models/video/vga_raster.h"

namespace platform {

// What a surface draws so that it shows the monitor's picture: the part `source` of the picture
// scaled into `place`, black around it first when `whole_surface`; `dest` is the part of the
// surface that changes, to be shown.
struct Redraw {
  PixelRect place;
  PixelRect source;  // empty (width 0): the surface shows the picture already
  PixelRect dest;
  bool whole_surface = false;  // the surface, or the size of the picture, is new

  bool empty() const { return source.width == 0; }
};

class VgaMonitor {
 public:
  // Text mode as `screen` stands, drawn at `now_ms`. The same text with its cursor where it was
  // changes nothing: its blinking keeps its own times.
  void show_text(const TextScreen& screen, std::int64_t now_ms);
  // Graphics mode: the video memory in the colours its palette shows now.
  void show_graphics(const Framebuffer& framebuffer);
  bool in_text_mode() const { return in_text_mode_; }

  // When the picture next changes by itself (text mode's next blink); -1 in graphics mode,
  // whose picture changes only when the program draws.
  std::int64_t next_change_ms() const { return in_text_mode_ ? next_blink_ms_ : -1; }
  // The picture at `now_ms`: what blinks drawn again once its time has come. True when it was.
  bool advance_to(std::int64_t now_ms);

  const ScreenImage& picture() const { return picture_; }

  // The surface lost what it showed (a window uncovered): all of it is drawn again next.
  void surface_lost() { surface_ = {}; }
  // What a surface of `surface`'s size draws so that it shows the picture; from then on the
  // monitor counts it as drawn. Nothing before the first picture, or on a surface of no pixels.
  Redraw take_redraw(PictureSize surface);

 private:
  TextModeView text_view() const;

  bool in_text_mode_ = false;
  std::vector<TextCell> text_cells_;  // the text screen last shown, for the blinking
  int text_cols_ = 0;
  int text_rows_ = 0;
  int cursor_col_ = 0;
  int cursor_row_ = 0;
  std::int64_t next_blink_ms_ = 0;
  ScreenImage picture_;           // what the monitor shows now
  bool picture_changed_ = false;  // since the surface was last drawn
  ScreenImage drawn_;             // what the surface shows
  PictureSize surface_;           // the size the surface had then; none when it was lost
};

}  // namespace platform
