/*
 * Turns a grid of cells into terminal escape sequences, sending only what differs from the picture
 * last sent. `render` compares each wanted cell with `front_`, the copy of what the terminal
 * shows, and hands the differing ones to `write_cell` or erases a blank tail in one go. The cursor
 * and pen are remembered between calls so that moves and colour changes stay short; everything
 * written to the terminal must keep these three in step, or later output lands wrongly.
 */
#include "platform/cell_renderer.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "platform/cp437.h"

namespace platform {
namespace {

bool is_blank(char32_t glyph) { return glyph == U' ' || glyph == U'\u00A0'; }

// Takes positions from 0 and writes them from 1, leaving out numbers the terminal takes as 1: (0,
// 0) gives "ESC[H", column 4 of row 0 gives "ESC[1;5H".
void append_cursor_position(std::string& out, int col, int row) {
  out += "\x1b[";
  if (row > 0 || col > 0) out += std::to_string(row + 1);
  if (col > 0) {
    out += ';';
    out += std::to_string(col + 1);
  }
  out += 'H';
}

}  // namespace

void CellRenderer::use_pen(const Pen& pen, std::string& out) {
  append_pen_change(out, mode_, pen_ ? &*pen_ : nullptr, pen);
  pen_ = pen;
}

void CellRenderer::move_cursor(int col, int row, std::string& out) {
  if (cursor_ && cursor_->col == col && cursor_->row == row) return;
  std::string best;
  append_cursor_position(best, col, row);
  // A relative move needs a known cursor and wins only when shorter: from column 3 to 5 in row 9,
  // "ESC[2C" is 4 bytes against 7 for "ESC[10;6H".
  if (cursor_) {
    std::string alt;
    if (row == cursor_->row && col > cursor_->col) {
      int n = col - cursor_->col;
      alt = "\x1b[";
      if (n > 1) alt += std::to_string(n);
      alt += 'C';
    } else if (col == 0 && row >= cursor_->row && row - cursor_->row <= 2) {
      alt.assign(1, '\r');
      alt.append(static_cast<std::size_t>(row - cursor_->row), '\n');
    }
    if (!alt.empty() && alt.size() < best.size()) best = alt;
  }
  out += best;
  cursor_ = Position{col, row};
}

// Erasing the screen paints it in the pen's background, so the background most cells share is
// chosen for it, and only the other cells are drawn afterwards.
void CellRenderer::clear_screen(const CellGrid& grid, int cols, int rows, std::string& out) {
  std::map<std::tuple<int, int, int>, int> counts;
  Rgb common = grid.cols() > 0 ? grid.at(0, 0).bg : Rgb{};
  int best = 0;
  for (int r = 0; r < std::min(rows, grid.rows()); ++r) {
    for (int c = 0; c < std::min(cols, grid.cols()); ++c) {
      const Rgb& bg = grid.at(c, r).bg;
      int n = ++counts[{bg.r, bg.g, bg.b}];
      if (n > best) {
        best = n;
        common = bg;
      }
    }
  }
  Pen pen = pen_.value_or(Pen{});
  pen.bg = common;
  use_pen(pen, out);
  out += "\x1b[H\x1b[2J";
  // Erasing leaves the cursor where it is, so the homing sent just before makes this position
  // certain.
  cursor_ = Position{0, 0};
  front_ = CellGrid(cols, rows, Cell{U' ', pen.fg, common, false});
  front_valid_ = true;
}

void CellRenderer::write_cell(const Cell& cell, int col, int row, int term_cols, std::string& out) {
  move_cursor(col, row, out);
  Pen pen{cell.fg, cell.bg, cell.blink};
  if (is_blank(cell.glyph) && pen_) {
    pen = *pen_;  // a blank shows only its background: keep the pen's other parts
    pen.bg = cell.bg;
  }
  use_pen(pen, out);
  append_utf8(out, cell.glyph);
  front_.at(col, row) = cell;
  // After the last column the terminal holds the cursor in a pending wrap: treat it as unknown.
  if (col + 1 < term_cols) {
    cursor_ = Position{col + 1, row};
  } else {
    cursor_.reset();
  }
}

void CellRenderer::render(const CellGrid& grid, int term_cols, int term_rows, std::string& out,
                          const std::vector<bool>* rows_changed) {
  if (!front_valid_ || front_.cols() != term_cols || front_.rows() != term_rows) {
    clear_screen(grid, term_cols, term_rows, out);
    // The screen is now blank all over, so rows the caller calls unchanged must be drawn too.
    rows_changed = nullptr;
  }
  const int cols = std::min(term_cols, grid.cols());
  const int rows = std::min(term_rows, grid.rows());
  for (int r = 0; r < rows; ++r) {
    if (rows_changed != nullptr && !(*rows_changed)[static_cast<std::size_t>(r)]) continue;
    for (int c = 0; c < cols; ++c) {
      const Cell& want = grid.at(c, r);
      if (looks_same(front_.at(c, r), want)) continue;
      // A changed run of blanks to the end of the row is one erase.
      bool blank_to_end = true;
      for (int k = c; k < cols && blank_to_end; ++k)
        blank_to_end = is_blank(grid.at(k, r).glyph) && grid.at(k, r).bg == want.bg;
      // The erase runs to the terminal's edge, so the grid must reach it. In 80 columns, a tail
      // from column 75 is erased; from 76, its four cells are written as blanks.
      if (blank_to_end && cols == term_cols && cols - c > 4) {
        move_cursor(c, r, out);
        Pen pen = pen_.value_or(Pen{want.fg, want.bg, false});
        pen.bg = want.bg;
        use_pen(pen, out);
        out += "\x1b[K";
        for (int k = c; k < cols; ++k) front_.at(k, r) = Cell{U' ', pen.fg, want.bg, false};
        break;
      }
      write_cell(want, c, r, term_cols, out);
    }
  }
}

}  // namespace platform
