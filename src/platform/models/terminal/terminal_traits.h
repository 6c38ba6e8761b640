// How the terminal draws text, from what it declares of itself: the COLORTERM and TERM variables
// and TERM's terminfo entry.
#pragma once

#include <string>
#include <string_view>

#include "platform/models/terminal/sgr.h"
#include "platform/models/terminal/terminfo_entry.h"

namespace platform {

struct TerminalTraits {
  ColorMode colors = ColorMode::ansi16;
  // Erasing paints the cells in the pen's background. Without it they take the terminal's own
  // background, which may be any colour, so coloured blanks have to be written one by one.
  bool background_color_erase = true;
  // The Linux console: it prints what it does not understand, so it is asked nothing and told
  // none of the modes of xterm's family.
  bool linux_console = false;
  // It prints the strings it does not understand (the Linux console, rxvt), kitty's query among
  // them.
  bool prints_unknown_strings = false;
  bool operator==(const TerminalTraits&) const = default;
};

TerminalTraits terminal_traits(std::string_view colorterm, std::string_view term,
                               const TerminfoEntry& entry);

// Sixteen colours by its description, yet many such terminals have 256 (xterm says TERM=xterm):
// worth asking, except the Linux console, which is asked nothing.
bool worth_asking_for_256_colors(const TerminalTraits& traits);

// Empty when a terminal of this kind can show the PC's screen; else one line that says why not.
std::string why_terminal_cannot_show(std::string_view term, const TerminfoEntry& entry);

}  // namespace platform
