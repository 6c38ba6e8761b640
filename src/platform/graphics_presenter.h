// How the graphics screen reaches a terminal. One implementation a file: blocks, sixel, kitty.
#pragma once

#include <string>

#include "platform/framebuffer.h"
#include "platform/terminal.h"

namespace platform {

class GraphicsPresenter {
 public:
  virtual ~GraphicsPresenter() = default;
  virtual const char* name() const = 0;
  // Appends the bytes that show the framebuffer on a terminal of this size.
  virtual void present(const Framebuffer& framebuffer, const TerminalSize& size,
                       std::string& out) = 0;
  // The terminal's screen has been cleared or resized: show everything next time.
  virtual void invalidate() = 0;
  // Appends what removes the picture before the terminal leaves graphics mode.
  virtual void leave(std::string& out) = 0;
};

}  // namespace platform
