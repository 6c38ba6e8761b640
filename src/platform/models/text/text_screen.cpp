#include "platform/models/text/text_screen.h"

#include <algorithm>
#include <utility>

namespace platform {

TextScreen::TextScreen(int cols, int rows)
    : cols_(std::max(cols, 1)),
      rows_(std::max(rows, 1)),
      cells_(index(0, rows_), TextCell{' ', kStartAttribute}) {}

void TextScreen::textcolor(int color) {
  attribute_ = static_cast<std::uint8_t>((attribute_ & 0x70) | (color & 0x8F));
}

void TextScreen::textbackground(int color) {
  // (color × 16) AND 70h, without the multiplication that overflows for large colours.
  attribute_ = static_cast<std::uint8_t>((attribute_ & 0x8F) | ((color & 0x07) << 4));
}

void TextScreen::clear() {
  std::fill(cells_.begin(), cells_.end(), TextCell{' ', attribute_});
  cursor_col_ = 0;
  cursor_row_ = 0;
}

void TextScreen::mode_switched() {
  std::fill(cells_.begin(), cells_.end(), TextCell{' ', kStartAttribute});
  cursor_col_ = 0;
  cursor_row_ = 0;
}

void TextScreen::write(std::string_view bytes) { put(bytes, false); }

void TextScreen::teletype(std::string_view bytes) { put(bytes, true); }

void TextScreen::put(std::string_view bytes, bool keep_cell_attribute) {
  for (std::size_t i = 0; i < bytes.size();) {
    const char c = bytes[i];
    switch (c) {
      case '\r':
        cursor_col_ = 0;
        ++i;
        continue;
      case '\n':
        line_feed(keep_cell_attribute ? cell(cursor_col_, cursor_row_).attr : attribute_);
        ++i;
        continue;
      case '\a':
        ++beeps_;
        ++i;
        continue;
      case '\b':
        if (cursor_col_ > 0) --cursor_col_;
        ++i;
        continue;
      default: break;
    }
    // A run of characters up to the end of the row, or to the next control character.
    std::size_t room = static_cast<std::size_t>(cols_ - cursor_col_);
    std::size_t run = 0;
    while (run < room && i + run < bytes.size() && !is_control(bytes[i + run])) ++run;
    TextCell* cell = &cells_[index(cursor_col_, cursor_row_)];
    for (std::size_t k = 0; k < run; ++k) {
      cell[k].ch = static_cast<std::uint8_t>(bytes[i + k]);
      if (!keep_cell_attribute) cell[k].attr = attribute_;
    }
    i += run;
    cursor_col_ += static_cast<int>(run);
    if (cursor_col_ == cols_) {  // after the last column: the left edge of the next row
      std::uint8_t blank = keep_cell_attribute ? cell[run - 1].attr : attribute_;
      cursor_col_ = 0;
      line_feed(blank);
    }
  }
}

int TextScreen::take_beeps() { return std::exchange(beeps_, 0); }

// Down one row; below the bottom row the window scrolls up and the new row is blank.
void TextScreen::line_feed(std::uint8_t blank_attribute) {
  if (cursor_row_ + 1 < rows_) {
    ++cursor_row_;
    return;
  }
  std::copy(cells_.begin() + static_cast<std::ptrdiff_t>(cols_), cells_.end(), cells_.begin());
  std::fill(cells_.end() - cols_, cells_.end(), TextCell{' ', blank_attribute});
}

}  // namespace platform
