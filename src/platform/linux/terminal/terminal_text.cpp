#include "platform/linux/terminal/terminal_text.h"

#include <algorithm>

#include "platform/models/terminal/text_view.h"

namespace platform {

void TerminalText::use_traits(const TerminalTraits& traits) {
  renderer_ = CellRenderer(traits, kBorder);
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

void TerminalText::show(TextScreen& screen, const TerminalSize& size, std::string& out) {
  const std::size_t before = out.size();
  // Standard error writes to the same terminal past the screen (standard output too, where it
  // is not the console), so the cursor may have moved since last time.
  renderer_.forget_cursor();
  if (!same_as_drawn(screen) || size.cols != drawn_size_.cols || size.rows != drawn_size_.rows) {
    view_text_screen(screen, grid_);
    renderer_.render(grid_, size.cols, size.rows, out);
    drawn_size_ = size;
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
