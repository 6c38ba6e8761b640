// Brings a terminal from what it shows to a new grid of cells, writing only what changed.
//
// It keeps the front buffer, what the terminal was last given, and the terminal's cursor and pen
// as far as it knows them. Output is appended to a string that the caller writes in one go.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/cells.h"
#include "platform/sgr.h"

namespace platform {

class CellRenderer {
 public:
  explicit CellRenderer(ColorMode mode) : mode_(mode) {}

  // The terminal's contents are unknown (first frame, resize, a screen switch): the next render
  // clears the screen and draws everything.
  void invalidate() { front_valid_ = false; }
  // Something else has written to the terminal (standard output shares it): where its cursor
  // is, and perhaps which pen it holds, are no longer known. What it shows is.
  void forget_cursor() { cursor_.reset(); }
  void forget_cursor_and_pen() {
    cursor_.reset();
    pen_.reset();
  }

  // Appends the bytes that make a terminal of `term_cols` × `term_rows` show `grid`, clipped.
  // With `rows_changed`, the rows it marks false are known to be as they were last rendered and
  // are not looked at (unless the screen has to be drawn anew).
  void render(const CellGrid& grid, int term_cols, int term_rows, std::string& out,
              const std::vector<bool>* rows_changed = nullptr);
  // Appends a cursor move to (col, row), 0-based, unless the cursor is known to be there.
  void move_cursor(int col, int row, std::string& out);

 private:
  struct Position {
    int col = 0;
    int row = 0;
  };

  void clear_screen(const CellGrid& grid, int cols, int rows, std::string& out);
  void use_pen(const Pen& pen, std::string& out);
  void write_cell(const Cell& cell, int col, int row, int term_cols, std::string& out);

  ColorMode mode_;
  CellGrid front_;
  bool front_valid_ = false;
  std::optional<Position> cursor_;
  std::optional<Pen> pen_;
};

}  // namespace platform
