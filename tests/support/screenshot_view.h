// What a screenshot of a terminal shows: its cells in their colours, the cursor, and the picture
// of the ten-point demonstrations, each compared with what the program meant to show.
#pragma once

#include <string>
#include <vector>

#include "platform/models/video/rgb.h"
#include "support/recording.h"
#include "support/x_session.h"

namespace test {

// Where a terminal's cells are on the screen: the text area's first pixel and a cell's size.
struct CellLayout {
  int left_px = 0, top_px = 0;
  int cell_width_px = 0, cell_height_px = 0;
};

// The sixteen colours as a terminal shows them, and how far off a shown colour may be.
struct ShownColors {
  platform::Palette palette;
  int tolerance = 0;
  bool near(const platform::Rgb& shown, int color) const;
};

// The PC's colours, as 24-bit colour shows them and the 256-colour palette nearly does.
ShownColors pc_colors(int tolerance);
// xterm's sixteen ANSI colours, in the PC's order: what a 16-colour terminal inside it shows.
ShownColors xterm_ansi_colors();

// Every cell of the snapshot but the cursor's, compared: a blank shows its background alone; a
// character shows pixels at least half way to its foreground and nothing but blends of the two
// (fonts may smooth their edges, and a full stop may have no pixel of the full colour). Returns
// the cells that differ, described.
std::vector<std::string> text_differences(const Screenshot& shot, const TextSnapshot& snap,
                                          const CellLayout& layout, const ShownColors& colors);

// The cursor's cell holds something besides its background: the cursor is drawn.
bool cursor_seen(const Screenshot& shot, const TextSnapshot& snap, const CellLayout& layout,
                 const ShownColors& colors);

struct PictureSeen {
  int left = 0, top = 0, width = 0, height = 0;  // the brown area
  std::vector<std::string> faults;
};

// Item 3's picture in a text area of `cols` × `rows` cells: the brown rectangle, each of the
// thirty points near its place in its colour, nothing else inside, black around. A point covers
// at least one of the terminal's units: a pixel (`units_a_cell` 0), or a cell's half (2) or the
// whole of it (1).
PictureSeen look_at_item_three(const Screenshot& shot, const CellLayout& layout, int cols, int rows,
                               const ShownColors& colors, int units_a_cell);

}  // namespace test
