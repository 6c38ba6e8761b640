// A terminal emulator as people run it, on an X display of its own (Xvfb, no window manager),
// running one command: keys typed through X as a keyboard types them, screenshots of its window.
#pragma once

#include <string>

#include "support/temp_dir.h"
#include "support/x_session.h"

namespace test {

enum class Emulator {
  kXterm,          // xterm as it comes
  kXtermVt340,     // xterm -ti vt340: sixel pictures
  kRxvtUnicode,    // urxvt
  kScreenInXterm,  // GNU screen inside a plain xterm
  kKitty,          // kitty, with software OpenGL
  kMlterm,         // mlterm
};

// Whether the emulator's programs are on this machine.
bool installed(Emulator emulator);

class XTerminal {
 public:
  // Starts the emulator with its own defaults (no user configuration: an empty home folder) and
  // runs `command` through /bin/sh in it; waits until its window is up and has the focus.
  XTerminal(Emulator emulator, const std::string& command);
  ~XTerminal();
  XTerminal(const XTerminal&) = delete;
  XTerminal& operator=(const XTerminal&) = delete;

  bool ready() const { return window_.width > 0; }
  // The terminal's window on the screen, its border included.
  const WindowArea& window() const { return window_; }
  // One key, an X keysym with modifiers ("Return", "shift+F1", "alt+n", "ctrl+Left").
  void key(const std::string& keysym) { x_.key(keysym); }
  // The screen from its top-left corner to the window's bottom-right corner.
  Screenshot screenshot() const { return x_.screenshot(window_); }
  // Its title: a command that sets it after the program tells that the terminal has taken in
  // everything the program wrote before.
  std::string title() const { return x_.title(window_); }

 private:
  XSession x_;
  TempDir home_;
  std::string screen_session_;  // GNU screen's session name, to end it: it outlives its xterm
  WindowArea window_;
};

}  // namespace test
