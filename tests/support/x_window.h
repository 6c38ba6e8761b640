// A program's own window on an X display, handled as a window manager and a user would: found by
// its title, resized, closed, and the pointer put over it so that the keyboard types into it.
#pragma once

#include <optional>
#include <string>

namespace test {

struct XWindow {
  unsigned long id = 0;
  int x = 0;  // on the screen
  int y = 0;
  int width = 0;
  int height = 0;
};

// The window with this title that is on the screen, as it stands now.
std::optional<XWindow> find_window(const std::string& display, const std::string& title);
void resize_window(const std::string& display, const XWindow& window, int width, int height);
// Asks the window to close, as its close button does.
void close_window(const std::string& display, const XWindow& window);
// Puts the pointer in the middle of the window: with no window manager, keys go where it is.
void point_at(const std::string& display, const XWindow& window);

}  // namespace test
