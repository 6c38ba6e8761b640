// What the system's terminfo database says of a kind of terminal (the TERM variable's value).
#pragma once

#include <string>

namespace platform {

struct TerminfoEntry {
  bool found = false;     // false: the database has no entry of that name (or there is no database)
  bool hardcopy = false;  // hc: prints on paper
  bool cursor_addressing = false;       // cup: the cursor can be sent anywhere
  bool background_color_erase = false;  // bce: erases paint in the current background colour
  int colors = 0;                       // colors: how many the terminal shows, 0 if it does not say
  // smkx and rmkx: keypad transmit on and off, the mode in which the terminal sends its keypad and
  // editing keys as the key table knows them (st sends other bytes without it), as the entry
  // has them. Empty when it has none.
  std::string keypad_on{};
  std::string keypad_off{};
  bool erase_characters = false;  // ech: erases a number of cells from the cursor on
};

}  // namespace platform
