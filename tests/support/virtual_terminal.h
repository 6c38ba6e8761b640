// A terminal for tests: a real terminal emulator (libvterm) behind a small face. Bytes go in; the
// cells it shows, its cursor and its modes come out. A sequence it does not know fails the test,
// so the display cannot quietly start writing something a terminal might not take.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/models/terminal/cells.h"

struct VTerm;
struct VTermScreen;

namespace test {

class VirtualTerminal {
 public:
  struct Kind {
    // Erases paint in the pen's background; without it, in the terminal's own (GNU screen).
    bool background_color_erase = true;
    // A second screen for full-screen programs (mode 1049); without it, as the Linux console.
    bool alternate_screen = true;
  };
  // The terminal's own colours, those of a cell nobody has painted: none of the PC's.
  static constexpr platform::Rgb kOwnForeground{1, 2, 3};
  static constexpr platform::Rgb kOwnBackground{3, 2, 1};

  VirtualTerminal(int cols, int rows) : VirtualTerminal(cols, rows, Kind{}) {}
  VirtualTerminal(int cols, int rows, Kind kind);
  ~VirtualTerminal();
  VirtualTerminal(const VirtualTerminal&) = delete;
  VirtualTerminal& operator=(const VirtualTerminal&) = delete;

  // Returns an error message, empty if every sequence was one the terminal knows.
  std::string feed(std::string_view bytes);

  // Colours as the terminal shows them: its sixteen-colour palette is the PC's.
  const platform::CellGrid& screen() const { return cells_; }
  int cursor_col() const;
  int cursor_row() const;
  bool cursor_visible() const { return cursor_visible_; }
  bool alternate_screen() const { return alternate_; }
  int bells() const { return bells_; }

  // What the terminal does with what it did not understand; public for libvterm's callbacks.
  void unknown(std::string what) {
    if (error_.empty()) error_ = std::move(what);
  }
  void set_cursor_visible(bool on) { cursor_visible_ = on; }
  void set_alternate(bool on) { alternate_ = on; }
  void ring() { ++bells_; }

 private:
  void write(std::string_view bytes);
  void erase_in_own_colors(std::string_view erase);
  void read_cells();

  Kind kind_;
  VTerm* vterm_;
  VTermScreen* screen_;
  platform::CellGrid cells_;
  std::vector<std::string> pen_since_reset_;  // SGR sequences since the pen was last reset
  std::string error_;
  bool cursor_visible_ = true;
  bool alternate_ = false;
  int bells_ = 0;
};

}  // namespace test
