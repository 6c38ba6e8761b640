// The PC of a Linux process: the terminal when there is one, else a window when a desktop is
// there, else standard input with nothing shown; the recording folder if one is asked for.
#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/boot.h"
#include "platform/sgr.h"
#include "platform/signals.h"
#include "platform/terminal_display.h"
#include "platform/window_display.h"

namespace platform {
namespace {

[[noreturn]] void refuse(const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, why.c_str());
  std::exit(2);
}

bool desktop_is_there() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

// A window of its own, when one was asked for or the desktop is there; false when none opens.
bool open_window(Machine::Hardware& hardware, bool asked) {
  if (!asked && !desktop_is_there()) return false;
  std::string error;
  std::unique_ptr<WindowDisplay> window = WindowDisplay::open(program_invocation_short_name, error);
  if (!window) {
    if (asked) refuse("CPOINT_DISPLAY is window, but no window opens (" + error + ")");
    return false;
  }
  hardware.keys = std::make_unique<WindowKeySource>(*window);
  hardware.display = std::move(window);
  return true;
}

}  // namespace

std::unique_ptr<Machine> boot_from_environment() {
  SettingsResult read = read_settings([](const char* name) { return std::getenv(name); });
  if (!read.error.empty()) refuse(read.error);
  const Settings& settings = read.settings;

  // The C library's standard output, as the PC's: written at once to a terminal, through a
  // 512-byte buffer to anything else.
  std::setvbuf(stdout, nullptr, isatty(STDOUT_FILENO) ? _IONBF : _IOFBF, 512);

  Machine::Hardware hardware;
  hardware.adapter = settings.adapter;
  if (settings.record_dir) {
    std::string error;
    hardware.recorder = Recorder::open(*settings.record_dir, error);
    if (!hardware.recorder) refuse(error);
  }
  std::unique_ptr<Terminal> terminal;
  if (!settings.display || settings.display == DisplayKind::terminal) {
    terminal = Terminal::open();
    if (!terminal && settings.display == DisplayKind::terminal)
      refuse("CPOINT_DISPLAY is terminal, but there is no terminal (/dev/tty does not open)");
  }
  if (terminal) {
    int tty = terminal->fd();
    hardware.keys = std::make_unique<FdKeySource>(tty, signals::wake_fd());
    hardware.display = std::make_unique<TerminalDisplay>(
        std::move(terminal), settings.graphics,
        color_mode_from(std::getenv("COLORTERM"), std::getenv("TERM")));
  } else if (settings.display != DisplayKind::none &&
             open_window(hardware, settings.display == DisplayKind::window)) {
    // The window's keys and screen are in place.
  } else {
    hardware.keys = std::make_unique<FdKeySource>(STDIN_FILENO, -1);
  }
  return std::make_unique<Machine>(std::move(hardware));
}

}  // namespace platform
