// Where the PC's screen is shown. A run without a display shows nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/models/text/text_screen.h"
#include "platform/models/video/framebuffer.h"

namespace platform {

class Display {
 public:
  virtual ~Display() = default;

  // The size of the text window, fixed at start.
  virtual int text_cols() const = 0;
  virtual int text_rows() const = 0;

  // Presentation happens only at these moments: a key wait, a mode change, the end.
  virtual void show_text(TextScreen& screen) = 0;
  virtual void enter_graphics() = 0;
  virtual void show_graphics(const Framebuffer& framebuffer) = 0;
  virtual void leave_graphics() = 0;
  // The program waits for a key: the screen has been shown and what the program did so far is in
  // its recording.
  virtual void key_wait_begins() {}
  // The key wait was woken by the display's own device (a terminal resized, or continued after
  // a stop): it takes what happened, and shows everything again next.
  virtual void woken() {}
  // Something beside the display wrote over the screen (a report on standard error): everything
  // is drawn again next.
  virtual void drawn_over() {}
  // The process ends: last look at the text screen, and the terminal given back.
  virtual void shutdown(TextScreen& screen) = 0;
};

}  // namespace platform
