// What a tmux pane shows, cell by cell with colours, from `capture-pane -e`.
#pragma once

#include <string>

#include "platform/models/terminal/cells.h"

namespace test {

platform::CellGrid cells_of_capture(const std::string& capture, int cols, int rows);

}  // namespace test
