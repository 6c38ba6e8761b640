// How the PC's text screen looks: its cells as a terminal should show them.
#pragma once

#include "platform/models/terminal/cells.h"
#include "platform/models/text/text_screen.h"

namespace platform {

// `out` takes the screen's size if it has another.
void view_text_screen(const TextScreen& screen, CellGrid& out);

}  // namespace platform
