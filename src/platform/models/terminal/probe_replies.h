// What a terminal says when asked what it can show: the questions, and the meaning of its replies.
// Every number a reply gives is bounded as the kernel's window size is: a cell of 2 to 100 pixels,
// a text area that matches the window's cells. A reply that is anything else counts for nothing.
#pragma once

#include <string>

#include "platform/models/terminal/terminal_reply.h"

namespace platform {

// The cell sizes a terminal may plausibly have, in pixels.
inline constexpr int kMinCellPx = 2;
inline constexpr int kMaxCellPx = 100;
// A sixel geometry beyond this is not a limit worth keeping.
inline constexpr int kMaxSixelGeometryPx = 65535;

// Which questions to ask.
struct ProbeQuestions {
  bool kitty = false;           // are kitty graphics there?
  bool sixel_geometry = false;  // the largest sixel picture it takes
  bool pixel_sizes = false;     // the text area and the cell in pixels
  bool palette_256 = false;     // a 256-colour palette: the colour of its last entry, 255
  // The device attributes: sixel support, and the end of the answers, as every terminal gives
  // them and in the order asked. Asked last.
  bool attributes = false;

  bool any() const { return kitty || sixel_geometry || pixel_sizes || palette_256 || attributes; }
};

std::string probe_queries(const ProbeQuestions& questions);

struct ProbeReplies {
  bool answered = false;        // the device attributes came back
  bool kitty_graphics = false;  // kitty said OK to its query before the device attributes
  bool sixel = false;           // the device attributes list 4
  int sixel_max_width_px = 0;   // 0: not said
  int sixel_max_height_px = 0;
  int cell_width_px = 0;  // the cell size it gave; 0: not said
  int cell_height_px = 0;
  int area_cell_width_px = 0;  // its text area divided by the window's cells; 0: not said
  int area_cell_height_px = 0;
  bool palette_256 = false;  // it told the colour of palette entry 255 before the attributes

  // The cell size, from what it said of it or of its text area; 0: not said.
  int cell_width() const { return cell_width_px > 0 ? cell_width_px : area_cell_width_px; }
  int cell_height() const { return cell_height_px > 0 ? cell_height_px : area_cell_height_px; }

  // Takes in one reply; the window is `cols` × `rows` cells. True when the reply answered one of
  // the questions; anything else (a reply to nobody, an echo of a question) is left alone.
  bool take(const TerminalReply& reply, int cols, int rows);
};

}  // namespace platform
