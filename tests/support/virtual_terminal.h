// A small terminal for tests: it understands the sequences the display writes (cursor moves,
// 24-bit colours, erases, UTF-8 text) and keeps the cells they leave. Anything else fails the
// test, so the display cannot quietly start writing something a terminal might not take.
#pragma once

#include <string>
#include <string_view>

#include "platform/cells.h"

namespace test {

class VirtualTerminal {
 public:
  VirtualTerminal(int cols, int rows) : screen_(cols, rows), cols_(cols), rows_(rows) {}

  // Returns an error message, empty if every byte was understood.
  std::string feed(std::string_view bytes);

  const platform::CellGrid& screen() const { return screen_; }
  int cursor_col() const { return col_; }
  int cursor_row() const { return row_; }
  bool cursor_visible() const { return cursor_visible_; }
  bool alternate_screen() const { return alternate_; }
  int bells() const { return bells_; }

 private:
  std::string csi(std::string_view params, char final_byte);
  std::string sgr(std::string_view params);

  platform::CellGrid screen_;
  int cols_;
  int rows_;
  int col_ = 0;
  int row_ = 0;
  bool pending_wrap_ = false;
  bool cursor_visible_ = true;
  bool alternate_ = false;
  int bells_ = 0;
  platform::Cell pen_;
};

}  // namespace test
