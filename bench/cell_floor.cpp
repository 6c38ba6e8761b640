#include "cell_floor.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/models/terminal/sgr.h"

namespace bench {
namespace {

using platform::Cell;
using platform::CellGrid;
using platform::Pen;
using platform::Rgb;

bool is_blank(const Cell& cell) { return cell.glyph == U' ' || cell.glyph == U'\u00A0'; }
bool is_blank_in(const Cell& cell, const Rgb& bg) { return is_blank(cell) && cell.bg == bg; }

std::size_t digits(int n) {
  std::size_t d = 1;
  for (; n >= 10; n /= 10) ++d;
  return d;
}

std::size_t glyph_bytes(char32_t glyph) {
  return glyph < 0x80 ? 1 : glyph < 0x800 ? 2 : glyph < 0x10000 ? 3 : 4;
}

// ESC [ n C, the count left out for one.
std::size_t forward_bytes(int n) { return n > 1 ? 3 + digits(n) : 3; }
// ESC [ n X, or ESC [ K where the run ends the row.
std::size_t erase_bytes(int n, bool to_end) { return to_end ? 3 : 3 + digits(n); }
// ESC [ row ; col H, the parameters that are 1 left out.
std::size_t position_bytes(int col, int row) {
  std::size_t bytes = 3;
  if (row > 0 || col > 0) bytes += digits(row + 1);
  if (col > 0) bytes += 1 + digits(col + 1);
  return bytes;
}

// The terminal as the floor's program knows it: its pen, its cursor, and the bytes so far.
struct Terminal {
  platform::ColorMode mode = platform::ColorMode::palette256;
  int cols = 0;
  std::optional<Pen> pen;
  std::optional<std::pair<int, int>> cursor;  // col, row
  std::size_t bytes = 0;

  void use(const Pen& to) {
    std::string change;
    append_pen_change(change, mode, pen ? &*pen : nullptr, to);
    bytes += change.size();
    pen = to;
  }
  // The pen that shows a cell: a blank needs only its background.
  Pen pen_for(const Cell& cell) const {
    if (is_blank(cell) && pen) return Pen{pen->fg, cell.bg, pen->blink};
    return Pen{cell.fg, cell.bg, cell.blink};
  }
  // To (col, row) by the shortest of an absolute move, a return and line feeds and a move
  // right, and, along its own row, a move right or blanks over cells that show `gap_bg`.
  void go_to(int col, int row, const std::optional<Rgb>& gap_bg = std::nullopt) {
    if (cursor && *cursor == std::pair{col, row}) return;
    std::size_t best = position_bytes(col, row);
    if (cursor) {
      const auto [from_col, from_row] = *cursor;
      if (row == from_row && col > from_col) {
        best = std::min(best, forward_bytes(col - from_col));
        if (gap_bg && pen && pen->bg == *gap_bg)
          best = std::min(best, static_cast<std::size_t>(col - from_col));
      }
      if (row > from_row)
        best = std::min(best, static_cast<std::size_t>(1 + row - from_row) +
                                  (col > 0 ? forward_bytes(col) : 0));
    }
    bytes += best;
    cursor = std::pair{col, row};
  }
  void write(const Cell& cell, int col, int row) {
    use(pen_for(cell));
    bytes += glyph_bytes(cell.glyph);
    if (col + 1 < cols) {
      cursor = std::pair{col + 1, row};
    } else {
      cursor.reset();  // the pending wrap
    }
  }
};

// Row `row` after the screen's erase: one erase of the row's commonest colour over all of what
// differs from it (cells `first` to `last`), the rest drawn over it.
std::optional<Terminal> one_erase(const CellGrid& grid, int row, int first, int last, bool ech,
                                  Terminal t) {
  std::vector<std::pair<Rgb, int>> counts;
  for (int c = first; c <= last; ++c) {
    const Cell& cell = grid.at(c, row);
    if (!is_blank(cell)) continue;
    auto it = std::find_if(counts.begin(), counts.end(),
                           [&cell](const auto& e) { return e.first == cell.bg; });
    if (it == counts.end()) {
      counts.emplace_back(cell.bg, 1);
    } else {
      ++it->second;
    }
  }
  if (counts.empty()) return std::nullopt;
  const Rgb run = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                    return a.second < b.second;
                  })->first;
  const bool to_end = last == grid.cols() - 1;
  if (!to_end && !ech) return std::nullopt;
  t.go_to(first, row);
  t.use(t.pen_for(Cell{U' ', run, run, false}));
  t.bytes += erase_bytes(last + 1 - first, to_end);
  for (int c = first; c <= last; ++c) {
    const Cell& cell = grid.at(c, row);
    if (is_blank_in(cell, run)) continue;
    t.go_to(c, row, run);
    t.write(cell, c, row);
  }
  return t;
}

// The same row by its runs one by one: a run of blanks of one colour erased or written,
// whichever is shorter, every other cell written.
Terminal run_by_run(const CellGrid& grid, int row, int first, int last, const Rgb& erased, bool ech,
                    Terminal t) {
  for (int c = first; c <= last;) {
    const Cell& cell = grid.at(c, row);
    if (is_blank_in(cell, erased)) {
      ++c;
      continue;
    }
    if (!is_blank(cell)) {
      t.go_to(c, row, erased);
      t.write(cell, c, row);
      ++c;
      continue;
    }
    int end = c + 1;
    while (end <= last && is_blank_in(grid.at(end, row), cell.bg)) ++end;
    const int n = end - c;
    const bool to_end = end == grid.cols();
    t.go_to(c, row, erased);
    t.use(t.pen_for(cell));
    // An erase leaves the cursor where it was: what follows in the row is reached by a move.
    const std::size_t erasing =
        erase_bytes(n, to_end) + (end <= last ? std::min<std::size_t>(n, forward_bytes(n)) : 0);
    if ((ech || to_end) && erasing < static_cast<std::size_t>(n)) {
      t.bytes += erase_bytes(n, to_end);
    } else {
      t.bytes += static_cast<std::size_t>(n);
      if (end < t.cols) {
        t.cursor = std::pair{end, row};
      } else {
        t.cursor.reset();
      }
    }
    c = end;
  }
  return t;
}

std::size_t after_an_erase_in(const CellGrid& grid, const platform::TerminalTraits& traits,
                              const Rgb& erased) {
  Terminal t{traits.colors, grid.cols(), std::nullopt, std::nullopt, 0};
  t.use(Pen{erased, erased, false});
  t.bytes += 7;  // ESC [ H ESC [ 2 J
  t.cursor = std::pair{0, 0};
  for (int r = 0; r < grid.rows(); ++r) {
    int first = -1, last = -1;
    for (int c = 0; c < grid.cols(); ++c) {
      if (is_blank_in(grid.at(c, r), erased)) continue;
      if (first < 0) first = c;
      last = c;
    }
    if (first < 0) continue;
    Terminal runs = run_by_run(grid, r, first, last, erased, traits.erase_characters, t);
    std::optional<Terminal> once = one_erase(grid, r, first, last, traits.erase_characters, t);
    t = once && once->bytes < runs.bytes ? *once : runs;
  }
  return t.bytes;
}

}  // namespace

std::size_t fewest_bytes_for(const CellGrid& grid, const platform::TerminalTraits& traits) {
  if (!traits.background_color_erase) {
    // Every cell written, row after row: the terminal wraps to the next by itself.
    Terminal t{traits.colors, grid.cols(), std::nullopt, std::nullopt, 3};  // ESC [ H
    for (int r = 0; r < grid.rows(); ++r)
      for (int c = 0; c < grid.cols(); ++c) {
        t.use(t.pen_for(grid.at(c, r)));
        t.bytes += glyph_bytes(grid.at(c, r).glyph);
      }
    return t.bytes;
  }
  std::vector<Rgb> backgrounds;
  for (int r = 0; r < grid.rows(); ++r)
    for (int c = 0; c < grid.cols(); ++c)
      if (std::find(backgrounds.begin(), backgrounds.end(), grid.at(c, r).bg) == backgrounds.end())
        backgrounds.push_back(grid.at(c, r).bg);
  std::size_t fewest = std::numeric_limits<std::size_t>::max();
  for (const Rgb& bg : backgrounds) fewest = std::min(fewest, after_an_erase_in(grid, traits, bg));
  return fewest;
}

}  // namespace bench
