// How the PC's text screen looks: its cells as a terminal should show them.
#pragma once

#include "platform/cells.h"
#include "platform/text_screen.h"

namespace platform {

// `out` takes the screen's size if it has another.
void view_text_screen(const TextScreen& screen, CellGrid& out);

}  // namespace platform
