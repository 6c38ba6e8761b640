// A real X display for end-to-end tests: Xvfb, programs' windows on it, keys by XTest, and
// screenshots.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "platform/models/video/rgb.h"

namespace test {

struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<platform::Rgb> pixels;
  const platform::Rgb& at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// Writes the screenshot as a PNG file, for a person to look at when a test fails.
bool write_png(const Screenshot& shot, const std::string& path);

struct WindowArea {
  unsigned long id = 0;                     // the X window
  int x = 0, y = 0, width = 0, height = 0;  // on the screen, its border included
};

class XSession {
 public:
  XSession(int width_px, int height_px);
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  bool ready() const { return server_ > 0; }
  // The X server ends at once, as when the desktop's session goes: its clients lose their
  // connection.
  void kill_server();
  const std::string& display() const { return display_; }
  // Starts a program on the display (argv[0] a full path) with these variables set and those
  // removed; it is killed with the session. Returns its process id.
  pid_t launch(const std::vector<std::string>& argv,
               const std::map<std::string, std::string>& env = {},
               const std::vector<std::string>& unset_env = {});
  // Waits for a top-level window to be shown, puts the pointer over it and gives it the keyboard
  // focus (there is no window manager to do either). Returns its area, empty after timeout_ms.
  // A window that a program opens only for a moment as it starts must be gone by then.
  WindowArea focus_first_window(int timeout_ms = 20'000);
  // Starts a window manager on the display, as a desktop has, and waits until it has finished
  // starting: false after timeout_ms. A window mapped while it is still starting may never be
  // mapped, and its program wait for ever.
  bool start_window_manager(int timeout_ms = 20'000);
  // Clicks the first mouse button twice, quickly, where the pointer is, through XTest.
  void double_click();
  // Types one key through the XTest extension, as a keyboard would: an X keysym with modifiers
  // ("F1", "shift+Prior", "alt+n").
  void key(const std::string& keysym);
  // Moves the pointer a pixel and back: an event for a window, and no key.
  void nudge();
  Screenshot screenshot() const;
  // The screen from its top-left corner to the area's bottom-right corner, so that positions
  // stay the screen's.
  Screenshot screenshot(const WindowArea& area) const;
  // The window's title (WM_NAME): what a program last set with OSC 0 or 2.
  std::string title(const WindowArea& window) const;

 private:
  std::string display_;
  pid_t server_ = -1;
  std::vector<pid_t> children_;
};

}  // namespace test
