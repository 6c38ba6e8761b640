// Brings a terminal from what it shows to a new grid of cells, writing only what changed.
//
// It keeps the front buffer, what the terminal was last given, and the terminal's cursor and pen
// as far as it knows them. Output is appended to a string that the caller writes in one go.
// The grid may be smaller than the terminal: the cells beyond it all look alike (the monitor's
// border around the PC's screen), so they are drawn, never stored, and the front buffer is the
// grid's size whatever the terminal's.
#pragma once

#include <optional>
#include <string>

#include "platform/models/terminal/cells.h"
#include "platform/models/terminal/sgr.h"
#include "platform/models/terminal/terminal_traits.h"

namespace platform {

// What the terminal shows besides the grid.
struct Surroundings {
  Cell beyond{};  // every cell beyond the grid
  // The cursor is shown: some terminals draw it in the colour of the cell under it, so a blank
  // that is erased takes its own foreground. Where it is hidden only a blank's background counts.
  bool cursor_shown = true;
};

class CellRenderer {
 public:
  explicit CellRenderer(const TerminalTraits& traits, const Surroundings& surroundings = {})
      : traits_(traits), surroundings_(surroundings) {}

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

  // Appends the bytes that make a terminal of `term_cols` × `term_rows` show `grid` at its top
  // left, clipped, and the surroundings' cell beyond it.
  void render(const CellGrid& grid, int term_cols, int term_rows, std::string& out);
  // Appends a cursor move to (col, row), 0-based, unless the cursor is known to be there.
  void move_cursor(int col, int row, std::string& out) { go_to(nullptr, col, row, out); }

 private:
  struct Position {
    int col = 0;
    int row = 0;
  };

  // Clears the screen with an erase in `erase_bg` (where erases paint in colour) and draws the
  // cells beyond the grid where the erase left them otherwise.
  void clear_screen(const CellGrid& grid, const Rgb& erase_bg, std::string& out);
  void draw_beyond(int cols, int rows, std::string& out);
  // Every cell of the grid that the terminal does not show as it is.
  void draw_changes(const CellGrid& grid, std::string& out);
  // The cursor to (col, row) by the fewest bytes. With `grid`, rewriting the unchanged cells on
  // the way is one of the ways.
  void go_to(const CellGrid* grid, int col, int row, std::string& out);
  // Appends cells [from, to) of `row` as they are, if the pen shows each of them as it is.
  bool append_as_they_are(const CellGrid& grid, int row, int from, int to, std::string& out) const;
  // Erases the blanks of one colour from `col` on when that costs fewer bytes than writing them;
  // how many cells it erased, 0 if none.
  int erase_run(const CellGrid& grid, int col, int row, std::string& out);
  // The pen that shows `cell`: a blank only needs its background, so the pen keeps the rest.
  Pen pen_for(const Cell& cell) const;
  // The pen of an erase that leaves `blank`.
  Pen erase_pen_for(const Cell& blank) const;
  void use_pen(const Pen& pen, std::string& out);
  void write_cell(const CellGrid& grid, int col, int row, std::string& out);
  // `count` blanks like `cell` from (col, row).
  void write_blanks(const Cell& cell, int col, int row, int count, std::string& out);

  TerminalTraits traits_;
  Surroundings surroundings_;
  CellGrid front_;  // the grid's cells as the terminal shows them, as far as it shows the grid
  int term_cols_ = 0;
  int term_rows_ = 0;
  bool front_valid_ = false;
  std::optional<Position> cursor_;
  std::optional<Pen> pen_;
};

}  // namespace platform
