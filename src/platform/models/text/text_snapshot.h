// The text screen as a teacher's figure: cursor, attribute, characters, attributes.
#pragma once

#include <string>

#include "platform/models/text/text_screen.h"

namespace platform {

// "cursor COL ROW" (1-based), "attr HH", then the rows of characters as UTF-8, then the rows of
// attributes as two hex digits a cell.
std::string format_text_snapshot(const TextScreen& screen);

}  // namespace platform
