// The floor of a frame of cells: the fewest bytes in which a program of its own, knowing the
// whole frame in advance, could show it on a terminal whose screen it must clear first. Written
// apart from the program's renderer, so that the one does not set the other's measure.
#pragma once

#include <cstddef>

#include "platform/models/terminal/cells.h"
#include "platform/models/terminal/terminal_traits.h"

namespace bench {

// Where erases paint in colour: the screen erased in whichever background gives the fewest
// bytes, then each row that differs from it by a cursor move and either one erase of the row's
// colour over the whole of what differs, the other cells drawn over it, or its runs one by one
// (a run of blanks as an erase or as blanks, whichever is shorter; a gap by a move or by
// blanks). Without that, every cell written, the rows joined by the terminal's own wrap. Pens
// as the terminal's colour mode writes them, a blank needing only its background.
std::size_t fewest_bytes_for(const platform::CellGrid& grid,
                             const platform::TerminalTraits& traits);

}  // namespace bench
