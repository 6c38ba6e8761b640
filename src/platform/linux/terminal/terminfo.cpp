#include "platform/linux/terminal/terminfo.h"

#include <cstdint>
#include <string>

// The database's own header defines a macro for every capability name; it stays in this file.
#include <term.h>

namespace platform {

TerminfoEntry read_terminfo(const char* term) {
  TerminfoEntry entry;
  if (term == nullptr || *term == '\0') return entry;
  int status = 0;  // asked for, so that a missing entry is reported here and not printed
  if (setupterm(term, -1, &status) != 0 || status != 1) return entry;
  entry.found = true;
  entry.hardcopy = tigetflag("hc") > 0;
  const char* cup = tigetstr("cup");
  // Null when absent, (char*)-1 when the name is not a string capability.
  entry.cursor_addressing = cup != nullptr && reinterpret_cast<std::intptr_t>(cup) != -1;
  entry.background_color_erase = tigetflag("bce") > 0;
  const auto string_of = [](const char* name) {
    const char* value = tigetstr(name);
    return value != nullptr && reinterpret_cast<std::intptr_t>(value) != -1 ? std::string(value)
                                                                            : std::string();
  };
  entry.keypad_on = string_of("smkx");
  entry.keypad_off = string_of("rmkx");
  int colors = tigetnum("colors");
  entry.colors = colors > 0 ? colors : 0;
  del_curterm(cur_term);
  return entry;
}

}  // namespace platform
