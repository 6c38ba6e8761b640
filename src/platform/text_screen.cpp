/*
 * Keeps a grid of characters with their attributes and changes it at a cursor, as a PC's console
 * does. Bytes go through write(), which obeys four control codes and hands the rest to put(). Both
 * reach line_feed(), the one place that scrolls.
 */
#include "platform/text_screen.h"

#include <algorithm>
#include <utility>

namespace platform {

TextScreen::TextScreen(int cols, int rows)
    : cols_(std::max(cols, 1)),
      rows_(std::max(rows, 1)),
      cells_(index(0, rows_), TextCell{' ', kStartAttribute}) {}

void TextScreen::textcolor(int color) {
  // The background bits stay: 0x17 with colour 0x8E becomes 0x9E, blink bit included.
  attribute_ = static_cast<std::uint8_t>((attribute_ & 0x70) | (color & 0x8F));
}

void TextScreen::textbackground(int color) {
  // Three bits are kept, so colour 9 (0x90) is cut to 0x10, the same as colour 1, and blink is
  // untouched.
  attribute_ = static_cast<std::uint8_t>((attribute_ & 0x8F) | ((color * 16) & 0x70));
}

void TextScreen::clear() {
  std::fill(cells_.begin(), cells_.end(), TextCell{' ', attribute_});
  cursor_col_ = 0;
  cursor_row_ = 0;
}

// Unlike clear(), blanks in the start attribute; attribute_ itself stays for the next write.
void TextScreen::mode_switched() {
  std::fill(cells_.begin(), cells_.end(), TextCell{' ', kStartAttribute});
  cursor_col_ = 0;
  cursor_row_ = 0;
}

void TextScreen::write(std::string_view bytes) {
  for (char c : bytes) {
    switch (c) {
      case '\r':
        cursor_col_ = 0;
        break;
      case '\n':
        line_feed();
        break;
      case '\a':
        ++beeps_;
        break;
      case '\b':
        if (cursor_col_ > 0) --cursor_col_;
        break;
      default:
        put(static_cast<std::uint8_t>(c));
        break;
    }
  }
}

int TextScreen::take_beeps() { return std::exchange(beeps_, 0); }

void TextScreen::put(std::uint8_t ch) {
  cells_[index(cursor_col_, cursor_row_)] = TextCell{ch, attribute_};
  // Wraps at once: on 80 columns the 80th character already moves down, and in the bottom row it
  // scrolls.
  if (++cursor_col_ == cols_) {
    cursor_col_ = 0;
    line_feed();
  }
}

// Down one row; below the bottom row the window scrolls up and the new row is blank in the
// current attribute.
void TextScreen::line_feed() {
  if (cursor_row_ + 1 < rows_) {
    ++cursor_row_;
    return;
  }
  std::copy(cells_.begin() + static_cast<std::ptrdiff_t>(cols_), cells_.end(), cells_.begin());
  std::fill(cells_.end() - cols_, cells_.end(), TextCell{' ', attribute_});
}

}  // namespace platform
