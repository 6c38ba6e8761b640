// The text screen of the PC: a window of character cells, a current attribute and a cursor.
// This is the model behind the console API; it knows nothing of terminals.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

// Attribute byte: foreground bits 0-3, background bits 4-6, blink bit 7.
struct TextCell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  bool operator==(const TextCell&) const = default;
};
static_assert(sizeof(TextCell) == 2, "rows of cells are compared as bytes");

class TextScreen {
 public:
  static constexpr std::uint8_t kStartAttribute = 0x07;  // light grey on black

  TextScreen(int cols, int rows);

  int cols() const { return cols_; }
  int rows() const { return rows_; }
  int cursor_col() const { return cursor_col_; }  // 0-based
  int cursor_row() const { return cursor_row_; }  // 0-based
  std::uint8_t attribute() const { return attribute_; }
  const TextCell& cell(int col, int row) const { return cells_[index(col, row)]; }
  const TextCell* row_cells(int row) const { return &cells_[index(0, row)]; }

  void textcolor(int color);
  void textbackground(int color);
  // Blanks in the current attribute, cursor to the top-left corner.
  void clear();
  // Output of cprintf: characters at the cursor, with CR, LF, BEL and BS obeyed.
  void write(std::string_view bytes);
  // Output of the BIOS teletype, which standard output reaches when it is the console: the same,
  // but a character takes the attribute its cell already has, and a row scrolled in takes the
  // attribute under the cursor.
  void teletype(std::string_view bytes);
  // A video mode switch: the screen comes back blank in attribute 07h, cursor at the top left;
  // the console's own current attribute is not touched.
  void mode_switched();

  // BEL characters written since the last call; the terminal sounds them when it next shows the
  // screen.
  int take_beeps();

 private:
  std::size_t index(int col, int row) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(cols_) +
           static_cast<std::size_t>(col);
  }
  void put(std::string_view bytes, bool keep_cell_attribute);
  void line_feed(std::uint8_t blank_attribute);
  // The characters cprintf obeys rather than shows.
  static bool is_control(char c) { return c == '\r' || c == '\n' || c == '\a' || c == '\b'; }

  int cols_;
  int rows_;
  int cursor_col_ = 0;
  int cursor_row_ = 0;
  std::uint8_t attribute_ = kStartAttribute;
  int beeps_ = 0;
  std::vector<TextCell> cells_;
};

}  // namespace platform
