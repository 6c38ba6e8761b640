// What a terminal shows: a grid of character cells, each a Unicode character in two colours.
#pragma once

#include <vector>

#include "platform/models/video/rgb.h"

namespace platform {

struct Cell {
  char32_t glyph = U' ';
  Rgb fg;
  Rgb bg;
  bool blink = false;
  bool operator==(const Cell&) const = default;
};

// Two cells look the same on the screen; of a blank only its background can be seen.
inline bool looks_same(const Cell& a, const Cell& b) {
  if (a.bg != b.bg) return false;
  bool a_blank = a.glyph == U' ' || a.glyph == U'\u00A0';
  bool b_blank = b.glyph == U' ' || b.glyph == U'\u00A0';
  if (a_blank && b_blank) return true;
  return a.glyph == b.glyph && a.fg == b.fg && a.blink == b.blink;
}

class CellGrid {
 public:
  CellGrid() = default;
  CellGrid(int cols, int rows, const Cell& fill = {})
      : cols_(cols), rows_(rows), cells_(static_cast<std::size_t>(cols) * rows, fill) {}

  int cols() const { return cols_; }
  int rows() const { return rows_; }
  Cell& at(int col, int row) { return cells_[static_cast<std::size_t>(row) * cols_ + col]; }
  const Cell& at(int col, int row) const {
    return cells_[static_cast<std::size_t>(row) * cols_ + col];
  }

 private:
  int cols_ = 0;
  int rows_ = 0;
  std::vector<Cell> cells_;
};

}  // namespace platform
