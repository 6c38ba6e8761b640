// What the program takes of a terminal while it runs, and what gives the terminal back to the
// shell: at the end, and from a signal handler, which can only write bytes prepared in advance.
#pragma once

#include <string>
#include <string_view>

#include "platform/models/terminal/terminal_traits.h"

namespace platform {

// The alternate screen, without a cursor: graphics mode.
inline constexpr char kEnterGraphics[] = "\x1b[?1049h\x1b[?25l";
// Blank the alternate screen (images can outlive it), back to the normal one, cursor shown.
inline constexpr char kLeaveGraphics[] = "\x1b[0m\x1b[2J\x1b[?1049l\x1b[?25h";

class TerminalGiveBack {
 public:
  explicit TerminalGiveBack(const TerminalTraits& traits);

  // Asks for the keys the way the keyboard decodes them (Alt as Esc, keypad transmit): at start,
  // and again after a stop.
  const std::string& take() const { return take_; }
  // The terminal's own cursor, pen and keys again.
  const std::string& give_back() const { return give_back_; }

  // What a signal that ends or stops the process writes, for a terminal in text mode or, in
  // graphics mode, showing a picture that `remove_picture` removes.
  void prepare_for_signals(bool in_graphics, std::string_view remove_picture) const;

 private:
  std::string take_;
  std::string give_back_;
};

}  // namespace platform
