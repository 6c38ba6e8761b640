// Signals of the terminal's world. A fatal signal gives the terminal back before the process dies;
// a resize or a continue after a stop wakes whoever waits for a key.
//
// Handlers only use what is safe in a signal handler (write, tcsetattr, sigaction, raise): the
// bytes that give the terminal back are prepared in advance by the display.
#pragma once

#include <termios.h>

#include <string_view>

namespace platform::signals {

enum Event : unsigned {
  kResized = 1u << 0,
  kContinued = 1u << 1,
};

// Installs the handlers for the terminal on `tty_fd`. `saved` are the modes to give back, `raw`
// the modes to take again after a stop.
void install(int tty_fd, const termios& saved, const termios& raw);
// Removes them: the terminal has been given back.
void uninstall();
// The bytes written to the terminal when a signal ends the process (at most 1 KiB).
void set_restore_bytes(std::string_view bytes);
// Readable when an event has happened since the last take_events().
int wake_fd();
unsigned take_events();

}  // namespace platform::signals
