// What a terminal says when asked what it can show and who it is: the questions, and the meaning
// of its replies. Every number a reply gives is bounded as the kernel's window size is: a cell of
// 2 to 100 pixels, a text area that matches the window's cells. A reply that is anything else
// counts for nothing.
#pragma once

#include <string>

#include "platform/models/terminal/terminal_reply.h"

namespace platform {

// The cell sizes a terminal may plausibly have, in pixels.
inline constexpr int kMinCellPx = 2;
inline constexpr int kMaxCellPx = 100;
// A sixel geometry beyond this is not a limit worth keeping.
inline constexpr int kMaxSixelGeometryPx = 65535;

// Which questions to ask, in one batch. Every batch ends with the device attributes and the status
// report, which come back after the answers to the rest, in the order asked: every terminal
// answers at least one of the two (Eterm gives no device attributes, st no status report), so
// the first of them to come is the batch's end.
struct ProbeQuestions {
  bool identity = false;  // its secondary device attributes, its name and version
  bool kitty = false;     // are kitty graphics there? (printed, or taken for a title, by some)
  bool sixel_geometry = false;  // the largest sixel picture it takes
  bool pixel_sizes = false;     // the text area and the cell in pixels
  bool palette_256 = false;     // a 256-colour palette: the colour of its last entry, 255
  bool alt_mode = false;        // whether it sends Alt as Esc now (mode 1036)
};

std::string probe_queries(const ProbeQuestions& questions);

// The terminals that are told apart by their answers, where it matters: kitty and Konsole take
// kitty's query (others print it, or make it a title), xterm reports how it sends Alt.
enum class TerminalName { unknown, xterm, kitty, konsole, other };

// How the terminal says it sends Alt now, after the program asked for Esc.
enum class AltMode { unknown, esc, eighth_bit };

struct ProbeReplies {
  // The batch each question was asked in, counted from 1 (0: not asked). An answer counts only
  // if it comes before the end of its own batch: anything later answers nobody.
  int kitty_asked_in = 0;
  int palette_asked_in = 0;
  int alt_mode_asked_in = 0;

  int status_reports = 0;       // status reports (CSI 0 n) that came back, each the end of a batch
  int attribute_reports = 0;    // device attributes likewise
  bool kitty_graphics = false;  // kitty said OK to its query
  bool sixel = false;           // the device attributes list 4
  int sixel_max_width_px = 0;   // 0: not said
  int sixel_max_height_px = 0;
  int cell_width_px = 0;  // the cell size it gave; 0: not said
  int cell_height_px = 0;
  int area_cell_width_px = 0;  // its text area divided by the window's cells; 0: not said
  int area_cell_height_px = 0;
  bool palette_256 = false;  // it told the colour of palette entry 255
  TerminalName name = TerminalName::unknown;
  AltMode alt_mode = AltMode::unknown;

  // The batches whose answers are all in.
  int batches_answered() const {
    return status_reports > attribute_reports ? status_reports : attribute_reports;
  }
  // The cell size, from what it said of it or of its text area; 0: not said.
  int cell_width() const { return cell_width_px > 0 ? cell_width_px : area_cell_width_px; }
  int cell_height() const { return cell_height_px > 0 ? cell_height_px : area_cell_height_px; }

  // Takes in one reply; the window is `cols` × `rows` cells. True when the reply answered one of
  // the questions; anything else (a reply to nobody, an echo of a question) is left alone.
  bool take(const TerminalReply& reply, int cols, int rows);
};

}  // namespace platform
