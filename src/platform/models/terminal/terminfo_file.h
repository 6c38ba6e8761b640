// A terminal's entry as the system's terminfo database keeps it, one compiled file a kind of
// terminal: the few capabilities the program uses, read from the file's bytes.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/models/terminal/terminfo_entry.h"

namespace platform {

// No compiled entry is larger: bigger files are not entries.
constexpr std::size_t kMaxTerminfoFileBytes = 32768;

// The entry in `bytes`; not found when they are not a compiled entry in either of its two forms
// (numbers of 16 or of 32 bits): a wrong magic number, a section that does not fit.
TerminfoEntry decode_terminfo_file(std::string_view bytes);

}  // namespace platform
