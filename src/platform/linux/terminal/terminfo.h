// The system's terminfo database: a kind of terminal's entry, found in the database's folders and
// read by the program itself. Only a regular file is read, and every file is opened without
// waiting, so that nothing put in an entry's place (a FIFO, a device) can hold up the start.
#pragma once

#include <string>
#include <vector>

#include "platform/models/terminal/terminfo_entry.h"
#include "platform/pc/settings.h"

namespace platform {

// The folders searched, in order, without repeats: TERMINFO; ~/.terminfo; each folder of
// TERMINFO_DIRS, where an empty one stands for the system's own; then the system's own.
std::vector<std::string> terminfo_folders(const EnvironmentLookup& lookup);

// The entry for `term` from the first folder that holds one that can be read. In each folder an
// entry is under the name's first letter, or under that letter's code in two hexadecimal digits
// (the form of file systems that ignore case). A file that is not a regular file, or not an
// entry, is passed over. Nothing is written to the terminal or to standard error.
TerminfoEntry read_terminfo(const char* term, const EnvironmentLookup& lookup);
// The same, from the process's environment.
TerminfoEntry read_terminfo(const char* term);

}  // namespace platform
