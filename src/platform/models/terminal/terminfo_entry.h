// What the system's terminfo database says of a kind of terminal (the TERM variable's value).
#pragma once

namespace platform {

struct TerminfoEntry {
  bool found = false;     // false: the database has no entry of that name (or there is no database)
  bool hardcopy = false;  // hc: prints on paper
  bool cursor_addressing = false;       // cup: the cursor can be sent anywhere
  bool background_color_erase = false;  // bce: erases paint in the current background colour
  int colors = 0;                       // colors: how many the terminal shows, 0 if it does not say
};

}  // namespace platform
