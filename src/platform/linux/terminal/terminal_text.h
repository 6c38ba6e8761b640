// The PC's text screen drawn on a terminal: only what changed since it was last drawn, the
// cursor where the PC has it. It appends bytes for the display to write; it does no I/O.
#pragma once

#include <string>
#include <vector>

#include "platform/models/terminal/cell_renderer.h"
#include "platform/models/terminal/terminal_size.h"
#include "platform/models/terminal/terminal_traits.h"
#include "platform/models/text/text_screen.h"

namespace platform {

class TerminalText {
 public:
  explicit TerminalText(const TerminalTraits& traits) : renderer_(traits, kBorder) {}

  // Drawn from now on in the colours of `traits`.
  void use_traits(const TerminalTraits& traits);
  // Appends what makes the terminal of `size` show `screen` at its top left, clipped to it,
  // never wrapped; the cells beyond the screen are the monitor's border, black.
  void show(TextScreen& screen, const TerminalSize& size, std::string& out);
  // What the terminal shows is unknown (a resize, a screen switch, a stop): all of it next time.
  void forget();
  // Something else has written to the terminal, or switched its screen: where its cursor is, and
  // which pen it holds, are no longer known.
  void forget_cursor_and_pen() { renderer_.forget_cursor_and_pen(); }

 private:
  struct CursorPlace {
    int col = -1;
    int row = -1;
    bool operator==(const CursorPlace&) const = default;
  };

  // Beyond the PC's screen, the monitor's border: blanks in the attribute 07h, black.
  static constexpr Surroundings kBorder{Cell{U' ', kTextModeColors[7], kTextModeColors[0], false}};

  // Whether the text screen holds exactly what was drawn last; if not, it is noted as drawn now.
  bool same_as_drawn(const TextScreen& screen);

  CellRenderer renderer_;
  CellGrid grid_;  // the text screen as terminal cells, kept to spare an allocation a pass
  TerminalSize drawn_size_;  // the terminal's when the screen was drawn
  // The PC's cells as they were last drawn: a key wait that finds them unchanged (every pass of
  // the menu) neither converts nor compares the screen again. Empty: draw it.
  std::vector<TextCell> drawn_cells_;
  CursorPlace shown_cursor_;
};

}  // namespace platform
