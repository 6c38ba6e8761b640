// Brings a terminal from what it shows to a new grid of cells, writing only what changed.
//
// It keeps the front buffer, what the terminal was last given, and the terminal's cursor and pen
// as far as it knows them. Output is appended to a string that the caller writes in one go.
#pragma once

#include <optional>
#include <string>

#include "platform/models/terminal/cells.h"
#include "platform/models/terminal/sgr.h"
#include "platform/models/terminal/terminal_traits.h"

namespace platform {

class CellRenderer {
 public:
  explicit CellRenderer(const TerminalTraits& traits) : traits_(traits) {}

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
  void render(const CellGrid& grid, int term_cols, int term_rows, std::string& out);
  // Appends a cursor move to (col, row), 0-based, unless the cursor is known to be there.
  void move_cursor(int col, int row, std::string& out) { go_to(nullptr, col, row, out); }

 private:
  struct Position {
    int col = 0;
    int row = 0;
  };

  void clear_screen(const CellGrid& grid, int cols, int rows, std::string& out);
  // The cursor to (col, row) by the fewest bytes. With `grid`, rewriting the unchanged cells on
  // the way is one of the ways.
  void go_to(const CellGrid* grid, int col, int row, std::string& out);
  // Appends cells [from, to) of `row` as they are, if the pen shows each of them as it is.
  bool append_as_they_are(const CellGrid& grid, int row, int from, int to, std::string& out) const;
  // Erases from `col` to the end of the row when that costs fewer bytes than writing blanks.
  bool erase_to_end(const CellGrid& grid, int col, int row, int cols, std::string& out);
  // The pen that shows `cell`: a blank only needs its background, so the pen keeps the rest.
  Pen pen_for(const Cell& cell) const;
  void use_pen(const Pen& pen, std::string& out);
  void write_cell(const CellGrid& grid, int col, int row, int term_cols, std::string& out);

  TerminalTraits traits_;
  CellGrid front_;
  bool front_valid_ = false;
  std::optional<Position> cursor_;
  std::optional<Pen> pen_;
};

}  // namespace platform
