// A program's own window on an X display, handled as a window manager, another client and a
// user would: found by its title (framed by a window manager or not), resized, closed, destroyed,
// maximised or made full screen, and the pointer put over it so that the keyboard types into it.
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

// The window with this title that is on the screen, as it stands now: a top-level window, or
// the client inside a window manager's frame.
std::optional<XWindow> find_window(const std::string& display, const std::string& title);
void resize_window(const std::string& display, const XWindow& window, int width, int height);
// Moves the window's top-left corner to x, y of the screen and gives it this size.
void place_window(const std::string& display, const XWindow& window, int x, int y, int width,
                  int height);
// Asks the window to close, as its close button does.
void close_window(const std::string& display, const XWindow& window);
// Destroys the window from another client, as any client of the display may.
void destroy_window(const std::string& display, const XWindow& window);
// Asks the window manager to maximise the window, or to make it full screen, as its buttons
// and keys do (the desktop's _NET_WM_STATE request).
void maximise_window(const std::string& display, const XWindow& window);
void make_window_full_screen(const std::string& display, const XWindow& window);
// Puts the pointer in the middle of the window: with no window manager, keys go where it is.
void point_at(const std::string& display, const XWindow& window);

}  // namespace test
