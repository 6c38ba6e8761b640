#include "platform/models/terminal/cell_renderer.h"

#include <algorithm>
#include <vector>

#include "platform/models/text/cp437.h"

namespace platform {
namespace {

bool is_blank(char32_t glyph) { return glyph == U' ' || glyph == U'\u00A0'; }

// A cell whose look on the terminal is not known: it matches no cell, so it is always written.
constexpr Cell kUnknownCell{static_cast<char32_t>(0x110000), Rgb{}, Rgb{}, false};

std::string cursor_position(int col, int row) {
  std::string out = "\x1b[";
  if (row > 0 || col > 0) out += std::to_string(row + 1);
  if (col > 0) out += ';' + std::to_string(col + 1);
  return out + 'H';
}

std::string cursor_forward(int n) { return "\x1b[" + (n > 1 ? std::to_string(n) : "") + 'C'; }

// A character as the terminal's set has it. What the set lacks is a question mark, and a blank
// stays a blank; no byte of a control is ever written for a character (0x80..0x9F are C1 controls
// to a terminal of eight bits).
void append_glyph(std::string& out, Charset charset, char32_t glyph) {
  if (charset == Charset::utf8) {
    append_utf8(out, glyph);
    return;
  }
  if (is_blank(glyph)) {
    out += ' ';
  } else if ((glyph >= 0x20 && glyph < 0x7F) ||
             (charset == Charset::latin1 && glyph >= 0xA0 && glyph <= 0xFF)) {
    out += static_cast<char>(glyph);
  } else {
    out += '?';
  }
}

int decimal_digits(int n) {
  int digits = 1;
  for (; n >= 10; n /= 10) ++digits;
  return digits;
}

// Counts values to find those met most often (of equals, the first met first).
template <typename T>
class Tally {
 public:
  void add(const T& value, int count = 1) {
    if (count <= 0) return;
    auto it = std::find_if(counts_.begin(), counts_.end(),
                           [&value](const auto& entry) { return entry.first == value; });
    if (it == counts_.end()) {
      counts_.emplace_back(value, count);
    } else {
      it->second += count;
    }
  }
  std::optional<T> most() const {
    auto it = std::max_element(counts_.begin(), counts_.end(),
                               [](const auto& a, const auto& b) { return a.second < b.second; });
    if (it == counts_.end()) return std::nullopt;
    return it->first;
  }
  // The `n` met most often, the most first.
  std::vector<T> most(std::size_t n) const {
    std::vector<std::pair<T, int>> sorted = counts_;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<T> values;
    for (std::size_t i = 0; i < sorted.size() && i < n; ++i) values.push_back(sorted[i].first);
    return values;
  }

 private:
  std::vector<std::pair<T, int>> counts_;
};

// The backgrounds a cleared screen is erased in, to keep the one whose frame is the shortest.
constexpr std::size_t kErasesTried = 2;

}  // namespace

Pen CellRenderer::pen_for(const Cell& cell) const {
  if (is_blank(cell.glyph) && pen_) {
    Pen pen = *pen_;
    pen.bg = cell.bg;
    return pen;
  }
  return Pen{cell.fg, cell.bg, cell.blink};
}

Pen CellRenderer::erase_pen_for(const Cell& blank) const {
  Pen pen = pen_.value_or(Pen{blank.fg, blank.bg, false});
  pen.bg = blank.bg;
  if (surroundings_.cursor_shown) pen.fg = blank.fg;
  return pen;
}

void CellRenderer::use_pen(const Pen& pen, std::string& out) {
  append_pen_change(out, traits_.colors, pen_ ? &*pen_ : nullptr, pen);
  pen_ = pen;
}

bool CellRenderer::append_as_they_are(const CellGrid& grid, int row, int from, int to,
                                      std::string& out) const {
  if (!pen_) return false;
  for (int c = from; c < to; ++c) {
    const Cell& cell = grid.at(c, row);
    if (pen_for(cell) != *pen_) return false;
    append_glyph(out, traits_.charset, cell.glyph);
  }
  return true;
}

void CellRenderer::go_to(const CellGrid* grid, int col, int row, std::string& out) {
  if (cursor_ && cursor_->col == col && cursor_->row == row) return;
  std::string best = cursor_position(col, row);
  auto consider = [&best](std::string way) {
    if (way.size() < best.size()) best = std::move(way);
  };
  if (cursor_) {
    const int gap = col - cursor_->col;
    if (row == cursor_->row && gap > 0) {
      consider(cursor_forward(gap));
      std::string rewritten;
      if (grid != nullptr && gap < static_cast<int>(best.size()) &&
          append_as_they_are(*grid, row, cursor_->col, col, rewritten))
        consider(std::move(rewritten));
    }
    const int down = row - cursor_->row;
    if (down >= 0 && down < static_cast<int>(best.size())) {
      // Output post-processing may add a CR to each LF; the CR first makes that harmless.
      std::string way = '\r' + std::string(static_cast<std::size_t>(down), '\n');
      if (col == 0) {
        consider(way);
      } else {
        consider(way + cursor_forward(col));
        if (grid != nullptr && append_as_they_are(*grid, row, 0, col, way)) consider(way);
      }
    }
  }
  out += best;
  cursor_ = Position{col, row};
}

// Erasing the screen paints it in the pen's background. Where the cursor is shown, the pen's
// foreground is that of the blanks: some terminals draw the cursor in the colour of the cell
// under it.
void CellRenderer::clear_screen(const CellGrid& grid, const Rgb& erase_bg, std::string& out) {
  const int cols = std::min(term_cols_, grid.cols());
  const int rows = std::min(term_rows_, grid.rows());
  const int beyond_cells = term_cols_ * term_rows_ - cols * rows;
  cursor_ = Position{0, 0};
  front_valid_ = true;
  if (!traits_.background_color_erase) {
    // The erase paints in the terminal's own colours, which may be any: every cell is written.
    out += "\x1b[H\x1b[2J";
    front_ = CellGrid(cols, rows, kUnknownCell);
    draw_beyond(cols, rows, out);
    return;
  }
  Pen pen = pen_.value_or(Pen{});
  pen.bg = erase_bg;
  if (surroundings_.cursor_shown) {
    Tally<Rgb> blank_foregrounds;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c)
        if (is_blank(grid.at(c, r).glyph) && grid.at(c, r).bg == erase_bg)
          blank_foregrounds.add(grid.at(c, r).fg);
    if (surroundings_.beyond.bg == erase_bg)
      blank_foregrounds.add(surroundings_.beyond.fg, beyond_cells);
    pen.fg = blank_foregrounds.most().value_or(pen.fg);
  }
  use_pen(pen, out);
  out += "\x1b[H\x1b[2J";
  front_ = CellGrid(cols, rows, Cell{U' ', pen.fg, pen.bg, false});
  if (erase_bg != surroundings_.beyond.bg) draw_beyond(cols, rows, out);
}

// The cells beyond the grid: to the right of its rows, and the rows under it.
void CellRenderer::draw_beyond(int cols, int rows, std::string& out) {
  const Cell& beyond = surroundings_.beyond;
  const bool erase = traits_.background_color_erase;
  if (cols < term_cols_) {
    for (int r = 0; r < rows; ++r) {
      if (!erase) {
        write_blanks(beyond, cols, r, term_cols_ - cols, out);
        continue;
      }
      go_to(nullptr, cols, r, out);
      use_pen(erase_pen_for(beyond), out);
      out += "\x1b[K";
    }
  }
  if (rows < term_rows_) {
    if (!erase) {
      for (int r = rows; r < term_rows_; ++r) write_blanks(beyond, 0, r, term_cols_, out);
      return;
    }
    go_to(nullptr, 0, rows, out);
    use_pen(erase_pen_for(beyond), out);
    out += "\x1b[J";
  }
}

int CellRenderer::erase_run(const CellGrid& grid, int col, int row, std::string& out) {
  if (!traits_.background_color_erase) return 0;
  const Cell& first = grid.at(col, row);
  if (!is_blank(first.glyph)) return 0;
  auto is_run_blank = [&first](const Cell& cell) {
    return is_blank(cell.glyph) && cell.bg == first.bg;
  };
  // The blanks of its colour from here, over the other cells that are to be written anyway (a
  // picture's points, drawn on the erased row afterwards), as far as the last of the blanks the
  // terminal does not show yet; never over a cell the terminal shows as it is.
  const int cols = front_.cols();
  int end = col + 1;
  int needed_end = col + 1;
  int blanks = 1;        // the blanks the terminal does not show yet
  int first_other = -1;  // the first cell to be written after the erase
  for (; end < cols; ++end) {
    const Cell& cell = grid.at(end, row);
    const bool shown = looks_same(front_.at(end, row), cell);
    if (is_run_blank(cell)) {
      if (shown) continue;
      needed_end = end + 1;
      ++blanks;
    } else if (shown) {
      break;
    } else if (first_other < 0) {
      first_other = end;
    }
  }
  // To the end of the terminal's row where what stands beyond the grid looks the same; ECH
  // otherwise. Both leave the cursor where it is.
  const bool to_end = end == cols && (cols == term_cols_ || surroundings_.beyond.bg == first.bg);
  if (!to_end && !traits_.erase_characters) return 0;
  const int count = to_end ? end - col : needed_end - col;
  if (first_other >= col + count) first_other = -1;
  const Pen erase_pen = erase_pen_for(first);
  std::string erase_pen_change, blank_pen_change;
  append_pen_change(erase_pen_change, traits_.colors, pen_ ? &*pen_ : nullptr, erase_pen);
  append_pen_change(blank_pen_change, traits_.colors, pen_ ? &*pen_ : nullptr, pen_for(first));
  // Blanks leave the cursor after them; after an erase, going on to what comes next in the row
  // costs what the blanks before it would, or a move.
  const int skipped = (first_other >= 0 ? first_other : col + count) - col;
  std::size_t erase_bytes = erase_pen_change.size() + 3;
  if (first_other >= 0 || !to_end)
    erase_bytes += std::min(static_cast<std::size_t>(skipped), cursor_forward(skipped).size());
  if (!to_end) erase_bytes += static_cast<std::size_t>(decimal_digits(count));
  if (erase_bytes >= blank_pen_change.size() + static_cast<std::size_t>(blanks)) return 0;
  go_to(&grid, col, row, out);
  use_pen(erase_pen, out);
  out += to_end ? std::string("\x1b[K") : "\x1b[" + std::to_string(count) + 'X';
  for (int c = col; c < col + count; ++c)
    front_.at(c, row) = Cell{U' ', erase_pen.fg, first.bg, false};
  // The cells up to the first of the others now show as they are.
  return skipped;
}

void CellRenderer::write_cell(const CellGrid& grid, int col, int row, std::string& out) {
  go_to(&grid, col, row, out);
  const Cell& cell = grid.at(col, row);
  use_pen(pen_for(cell), out);
  append_glyph(out, traits_.charset, cell.glyph);
  front_.at(col, row) = cell;
  // After the last column the terminal holds the cursor in a pending wrap: treat it as unknown.
  if (col + 1 < term_cols_) {
    cursor_ = Position{col + 1, row};
  } else {
    cursor_.reset();
  }
}

void CellRenderer::write_blanks(const Cell& cell, int col, int row, int count, std::string& out) {
  go_to(nullptr, col, row, out);
  use_pen(pen_for(cell), out);
  out.append(static_cast<std::size_t>(count), ' ');
  if (col + count < term_cols_) {
    cursor_ = Position{col + count, row};
  } else {
    cursor_.reset();
  }
}

void CellRenderer::draw_changes(const CellGrid& grid, std::string& out) {
  for (int r = 0; r < front_.rows(); ++r) {
    for (int c = 0; c < front_.cols();) {
      if (looks_same(front_.at(c, r), grid.at(c, r))) {
        ++c;
        continue;
      }
      if (const int erased = erase_run(grid, c, r, out); erased > 0) {
        c += erased;
        continue;
      }
      write_cell(grid, c, r, out);
      ++c;
    }
  }
}

void CellRenderer::render(const CellGrid& grid, int term_cols, int term_rows, std::string& out) {
  const int cols = std::min(term_cols, grid.cols());
  const int rows = std::min(term_rows, grid.rows());
  if (front_valid_ && term_cols == term_cols_ && term_rows == term_rows_ && front_.cols() == cols &&
      front_.rows() == rows) {
    draw_changes(grid, out);
    return;
  }
  term_cols_ = term_cols;
  term_rows_ = term_rows;
  front_ = CellGrid();
  if (!traits_.background_color_erase) {
    clear_screen(grid, Rgb{}, out);
    draw_changes(grid, out);
    return;
  }
  // The erase in the background most cells have, or in the next: the one whose frame is the
  // shorter. A picture with black around it has more cells of its own colour, yet an erase in
  // black leaves each row one run of that colour to draw, where an erase in the picture's
  // colour leaves two of black.
  Tally<Rgb> backgrounds;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) backgrounds.add(grid.at(c, r).bg);
  backgrounds.add(surroundings_.beyond.bg, term_cols * term_rows - cols * rows);
  std::optional<CellRenderer> best;
  std::string best_bytes;
  for (const Rgb& erase_bg : backgrounds.most(kErasesTried)) {
    CellRenderer trial = *this;
    std::string bytes;
    trial.clear_screen(grid, erase_bg, bytes);
    trial.draw_changes(grid, bytes);
    if (!best || bytes.size() < best_bytes.size()) {
      best = std::move(trial);
      best_bytes = std::move(bytes);
    }
  }
  if (!best) {  // a terminal of no cells
    clear_screen(grid, Rgb{}, out);
    return;
  }
  *this = std::move(*best);
  out += best_bytes;
}

}  // namespace platform
