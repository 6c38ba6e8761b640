/*
 * Replays captured lines through a VirtualTerminal, each from the start of its own row, and
 * returns the resulting grid. Lines beyond `rows` are ignored.
 */
#include "support/screen_cells.h"

#include <sstream>

#include "support/virtual_terminal.h"

namespace test {
namespace {

// The sequence counts rows from 1: row 0 gives "\x1b[1H".
std::string cursor_to_row(int row) { return "\x1b[" + std::to_string(row + 1) + 'H'; }

}  // namespace

platform::CellGrid cells_of_capture(const std::string& capture, int cols, int rows) {
  VirtualTerminal vt(cols, rows);
  std::istringstream in(capture);
  int row = 0;
  for (std::string line; row < rows && std::getline(in, line); ++row) {
    std::string error = vt.feed(cursor_to_row(row) + line);
    if (!error.empty()) throw std::runtime_error(error.append(" in: ").append(line));
  }
  return vt.screen();
}

}  // namespace test
