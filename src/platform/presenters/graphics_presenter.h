// How the graphics screen reaches a terminal. One implementation a file: blocks, sixel, kitty.
#pragma once

#include <algorithm>
#include <string>

#include "platform/models/terminal/terminal_size.h"
#include "platform/models/video/framebuffer.h"

namespace platform {

// The largest picture a terminal says it takes (sixel's graphics geometry); 0 where it did not
// say, and for terminals that have no such limit.
struct PictureCap {
  int width_px = 0;
  int height_px = 0;
};

class GraphicsPresenter {
 public:
  virtual ~GraphicsPresenter() = default;
  virtual const char* name() const = 0;
  // Appends the bytes that show the framebuffer on a terminal of this size, as large as fits,
  // centred. This is the whole way from video memory to bytes, run at every key wait.
  virtual void present(const Framebuffer& framebuffer, const TerminalSize& size,
                       const PictureCap& cap, std::string& out) = 0;
  // The terminal's screen has been cleared or resized: show everything next time.
  virtual void invalidate() = 0;
  // Appends what removes the picture before the terminal leaves graphics mode.
  virtual void leave(std::string& out) = 0;
};

// A terminal's character cell in pixels, from its size; at least 1 × 1. The picture's room is
// the cells', cols × width by rows × height: some terminals (xterm) count their border in the
// pixel size they report, and a picture over the border would be cut or scroll the screen.
struct CellSize {
  int width_px = 1;
  int height_px = 1;
};
inline CellSize cell_size(const TerminalSize& size) {
  return CellSize{std::max(size.width_px / std::max(size.cols, 1), 1),
                  std::max(size.height_px / std::max(size.rows, 1), 1)};
}

}  // namespace platform
