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

// Counts values to find the one met most often (of equals, the first met).
template <typename T>
class Tally {
 public:
  void add(const T& value) {
    auto it = std::find_if(counts_.begin(), counts_.end(),
                           [&value](const auto& entry) { return entry.first == value; });
    if (it == counts_.end()) {
      counts_.emplace_back(value, 1);
    } else {
      ++it->second;
    }
  }
  std::optional<T> most() const {
    auto it = std::max_element(counts_.begin(), counts_.end(),
                               [](const auto& a, const auto& b) { return a.second < b.second; });
    if (it == counts_.end()) return std::nullopt;
    return it->first;
  }

 private:
  std::vector<std::pair<T, int>> counts_;
};

}  // namespace

Pen CellRenderer::pen_for(const Cell& cell) const {
  if (is_blank(cell.glyph) && pen_) {
    Pen pen = *pen_;
    pen.bg = cell.bg;
    return pen;
  }
  return Pen{cell.fg, cell.bg, cell.blink};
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

// Erasing the screen paints it in the pen's background, so the background most cells share is
// chosen for it, and only the other cells are drawn afterwards. The pen's foreground is that of
// the blanks: some terminals draw the cursor in the colour of the cell under it.
void CellRenderer::clear_screen(const CellGrid& grid, int cols, int rows, std::string& out) {
  const int shown_cols = std::min(cols, grid.cols());
  const int shown_rows = std::min(rows, grid.rows());
  cursor_ = Position{0, 0};
  front_valid_ = true;
  if (!traits_.background_color_erase) {
    // The erase paints in the terminal's own colours, which may be any: every cell is written.
    out += "\x1b[H\x1b[2J";
    front_ = CellGrid(cols, rows, kUnknownCell);
    return;
  }
  Tally<Rgb> backgrounds;
  for (int r = 0; r < shown_rows; ++r)
    for (int c = 0; c < shown_cols; ++c) backgrounds.add(grid.at(c, r).bg);
  Pen pen = pen_.value_or(Pen{});
  pen.bg = backgrounds.most().value_or(pen.bg);
  Tally<Rgb> blank_foregrounds;
  for (int r = 0; r < shown_rows; ++r)
    for (int c = 0; c < shown_cols; ++c)
      if (is_blank(grid.at(c, r).glyph) && grid.at(c, r).bg == pen.bg)
        blank_foregrounds.add(grid.at(c, r).fg);
  pen.fg = blank_foregrounds.most().value_or(pen.fg);
  use_pen(pen, out);
  out += "\x1b[H\x1b[2J";
  front_ = CellGrid(cols, rows, Cell{U' ', pen.fg, pen.bg, false});
}

bool CellRenderer::erase_to_end(const CellGrid& grid, int col, int row, int cols,
                                std::string& out) {
  if (!traits_.background_color_erase || cols != front_.cols()) return false;
  const Cell& first = grid.at(col, row);
  for (int c = col; c < cols; ++c)
    if (!is_blank(grid.at(c, row).glyph) || grid.at(c, row).bg != first.bg) return false;
  // Like the erase of the whole screen, it takes the blank's own foreground, for the cursor.
  const Pen erase_pen{first.fg, first.bg, pen_ ? pen_->blink : false};
  std::string erase_pen_change, blank_pen_change;
  append_pen_change(erase_pen_change, traits_.colors, pen_ ? &*pen_ : nullptr, erase_pen);
  append_pen_change(blank_pen_change, traits_.colors, pen_ ? &*pen_ : nullptr, pen_for(first));
  if (erase_pen_change.size() + 3 > blank_pen_change.size() + static_cast<std::size_t>(cols - col))
    return false;
  go_to(&grid, col, row, out);
  use_pen(erase_pen, out);
  out += "\x1b[K";
  for (int c = col; c < cols; ++c) front_.at(c, row) = Cell{U' ', first.fg, first.bg, false};
  return true;
}

void CellRenderer::write_cell(const CellGrid& grid, int col, int row, int term_cols,
                              std::string& out) {
  go_to(&grid, col, row, out);
  const Cell& cell = grid.at(col, row);
  use_pen(pen_for(cell), out);
  append_glyph(out, traits_.charset, cell.glyph);
  front_.at(col, row) = cell;
  // After the last column the terminal holds the cursor in a pending wrap: treat it as unknown.
  if (col + 1 < term_cols) {
    cursor_ = Position{col + 1, row};
  } else {
    cursor_.reset();
  }
}

void CellRenderer::render(const CellGrid& grid, int term_cols, int term_rows, std::string& out) {
  if (!front_valid_ || front_.cols() != term_cols || front_.rows() != term_rows)
    clear_screen(grid, term_cols, term_rows, out);
  const int cols = std::min(term_cols, grid.cols());
  const int rows = std::min(term_rows, grid.rows());
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      if (looks_same(front_.at(c, r), grid.at(c, r))) continue;
      if (erase_to_end(grid, c, r, cols, out)) break;
      write_cell(grid, c, r, term_cols, out);
    }
  }
}

}  // namespace platform
