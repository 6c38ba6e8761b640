// A terminal emulator as people run it, on an X display of its own (Xvfb, no window manager),
// running one command: keys typed through X as a keyboard types them, screenshots of its window.
#pragma once

#include <map>
#include <string>

#include "support/temp_dir.h"
#include "support/x_session.h"

namespace test {

enum class Emulator {
  kXterm,          // xterm as it comes
  kXtermVt340,     // xterm -ti vt340: sixel pictures
  kRxvtUnicode,    // urxvt
  kScreenInXterm,  // GNU screen inside a plain xterm
  kTmuxInXterm,    // tmux inside a plain xterm
  kKitty,          // kitty, with software OpenGL
  kMlterm,         // mlterm
  kSt,             // st, the package stterm
  kKonsole,        // Konsole
  kXfce4Terminal,  // xfce4-terminal: a terminal of the VTE library
  kAlacritty,      // alacritty, with software OpenGL
  kEterm,          // Eterm: not UTF-8 on the screen in any locale
  kZutty,          // zutty, with software OpenGL
};

// Whether the emulator's programs are on this machine.
bool installed(Emulator emulator);

class XTerminal {
 public:
  // Starts the emulator with its own defaults (no user configuration: an empty home folder, a
  // D-Bus session bus of its own, LANG=C.UTF-8 unless `env` says otherwise) and runs `command`
  // through /bin/sh in it; waits until its window is up and has the focus. Letters with accents
  // are on keys of the keyboard map before it starts, so that key() can type them.
  XTerminal(Emulator emulator, const std::string& command,
            const std::map<std::string, std::string>& env = {});
  ~XTerminal();
  XTerminal(const XTerminal&) = delete;
  XTerminal& operator=(const XTerminal&) = delete;

  bool ready() const { return window_.width > 0; }
  // The terminal's window on the screen, its border included.
  const WindowArea& window() const { return window_; }
  // One key, an X keysym with modifiers ("Return", "shift+F1", "alt+n", "ctrl+Left", "eacute").
  void key(const std::string& keysym) { x_.key(keysym); }
  void nudge() { x_.nudge(); }
  // Makes the window this size, its border excluded, as a person dragging its corner does.
  void resize(int width_px, int height_px);
  // The screen from its top-left corner to the window's bottom-right corner.
  Screenshot screenshot() const { return x_.screenshot(window_); }
  // Its title: a command that sets it after the program tells that the terminal has taken in
  // everything the program wrote before. In whichever encoding the terminal gives it (st's is
  // UTF-8 only).
  std::string title() const;
  // The title tmux gives the pane the program runs in (tmux in xterm alone).
  std::string pane_title() const;

 private:
  Emulator emulator_;
  XSession x_;
  TempDir home_;
  std::string session_;  // GNU screen's session, tmux's socket: they outlive their xterm
  WindowArea window_;
};

}  // namespace test
