// The system's terminfo database, read through its library: the only file that includes its
// header.
#pragma once

#include "platform/models/terminal/terminfo_entry.h"

namespace platform {

// Reads the entry for `term`; nothing is written to the terminal or to standard error.
TerminfoEntry read_terminfo(const char* term);

}  // namespace platform
