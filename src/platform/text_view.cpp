/*
 * Turns the text screen's cells into terminal cells, a row at a time or all of them.
 */
#include "platform/text_view.h"

#include "platform/cp437.h"

namespace platform {

Cell text_cell_look(const TextCell& cell) {
  // Attribute 0x9E gives foreground 14, background 1 and blink on.
  return Cell{cp437_to_unicode(cell.ch), kTextModeColors[cell.attr & 0x0F],
              kTextModeColors[(cell.attr >> 4) & 0x07], (cell.attr & 0x80) != 0};
}

// Leaves the size of `out` to the caller; view_text_screen() sets it before the first row.
void view_text_row(const TextScreen& screen, int row, CellGrid& out) {
  const TextCell* cells = screen.row_cells(row);
  for (int c = 0; c < screen.cols(); ++c) out.at(c, row) = text_cell_look(cells[c]);
}

void view_text_screen(const TextScreen& screen, CellGrid& out) {
  if (out.cols() != screen.cols() || out.rows() != screen.rows())
    out = CellGrid(screen.cols(), screen.rows());
  for (int r = 0; r < screen.rows(); ++r) view_text_row(screen, r, out);
}

}  // namespace platform
