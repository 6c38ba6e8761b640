#include "platform/linux/terminal/terminal_text.h"

#include <algorithm>

#include "platform/models/terminal/text_view.h"

namespace platform {

void TerminalText::use_traits(const TerminalTraits& traits) {
  renderer_ = CellRenderer(traits);
  drawn_cells_.clear();
}

bool TerminalText::same_as_drawn(const TextScreen& screen) {
  const auto cols = static_cast<std::size_t>(screen.cols());
  const std::size_t cells = cols * static_cast<std::size_t>(screen.rows());
  bool same = drawn_cells_.size() == cells;
  if (!same) drawn_cells_.resize(cells);
  for (int r = 0; r < screen.rows(); ++r) {
    TextCell* drawn = &drawn_cells_[static_cast<std::size_t>(r) * cols];
    if (same && std::equal(drawn, drawn + cols, screen.row_cells(r))) continue;
    same = false;
    std::copy(screen.row_cells(r), screen.row_cells(r) + cols, drawn);
  }
  return same;
}

void TerminalText::show_on_terminal(const TerminalSize& size) {
  // Blanks in the attribute 07h, black: what a monitor shows around the PC's screen.
  const Cell border{U' ', kTextModeColors[7], kTextModeColors[0], false};
  if (shown_.cols() != size.cols || shown_.rows() != size.rows)
    shown_ = CellGrid(size.cols, size.rows, border);
  const int cols = std::min(size.cols, grid_.cols());
  for (int r = 0; r < size.rows; ++r) {
    int c = 0;
    if (r < grid_.rows())
      for (; c < cols; ++c) shown_.at(c, r) = grid_.at(c, r);
    for (; c < size.cols; ++c) shown_.at(c, r) = border;
  }
}

void TerminalText::show(TextScreen& screen, const TerminalSize& size, std::string& out) {
  const std::size_t before = out.size();
  // Standard error writes to the same terminal past the screen (standard output too, where it
  // is not the console), so the cursor may have moved since last time.
  renderer_.forget_cursor();
  if (!same_as_drawn(screen) || shown_.cols() != size.cols || shown_.rows() != size.rows) {
    view_text_screen(screen, grid_);
    show_on_terminal(size);
    renderer_.render(shown_, size.cols, size.rows, out);
  }
  CursorPlace cursor{std::min(screen.cursor_col(), size.cols - 1),
                     std::min(screen.cursor_row(), size.rows - 1)};
  // Left alone when nothing changed: a prompt printed past the screen keeps its cursor.
  if (out.size() != before || cursor != shown_cursor_)
    renderer_.move_cursor(cursor.col, cursor.row, out);
  shown_cursor_ = cursor;
  out.append(static_cast<std::size_t>(screen.take_beeps()), '\a');
}

void TerminalText::forget() {
  renderer_.invalidate();
  drawn_cells_.clear();
  renderer_.forget_cursor_and_pen();
  shown_cursor_ = CursorPlace{};
}

}  // namespace platform
