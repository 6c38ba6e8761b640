// How the PC's text screen looks: its cells as a terminal should show them.
#pragma once

#include "platform/cells.h"
#include "platform/text_screen.h"

namespace platform {

Cell text_cell_look(const TextCell& cell);
void view_text_screen(const TextScreen& screen, CellGrid& out);
// One row only; `out` must already have the screen's size.
void view_text_row(const TextScreen& screen, int row, CellGrid& out);

}  // namespace platform
