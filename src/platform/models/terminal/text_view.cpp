#include "platform/models/terminal/text_view.h"

#include "platform/models/text/cp437.h"

namespace platform {

void view_text_screen(const TextScreen& screen, CellGrid& out) {
  if (out.cols() != screen.cols() || out.rows() != screen.rows())
    out = CellGrid(screen.cols(), screen.rows());
  for (int r = 0; r < screen.rows(); ++r) {
    const TextCell* cells = screen.row_cells(r);
    // Field by field, in place: a whole cell built first and copied in costs the store of every
    // byte twice, and this runs for the whole screen whenever it has changed.
    for (int c = 0; c < screen.cols(); ++c) {
      Cell& cell = out.at(c, r);
      cell.glyph = cp437_to_unicode(cells[c].ch);
      cell.fg = kTextModeColors[cells[c].attr & 0x0F];
      cell.bg = kTextModeColors[(cells[c].attr >> 4) & 0x07];
      cell.blink = (cells[c].attr & 0x80) != 0;
    }
  }
}

}  // namespace platform
