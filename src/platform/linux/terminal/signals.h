// Signals of the terminal's world. Every signal that would end the process gives the terminal
// back first, a stack overflow included; a stop gives it back and takes it again after; a resize
// or a continue wakes whoever waits for a key.
//
// Handlers only use what is safe in a signal handler (write, poll, fcntl, tcsetattr, sigaction,
// raise): the bytes that give the terminal back are prepared in advance by the display.
#pragma once

#include <termios.h>

#include <string_view>

namespace platform::signals {

enum Event : unsigned {
  kResized = 1u << 0,
  kContinued = 1u << 1,
};

// Installs the handlers for the terminal on `tty_fd`. `saved` are the modes to give back, `raw`
// the modes to take again after a stop. Signals ignored when the program started stay ignored.
void install(int tty_fd, const termios& saved, const termios& raw);
// From now on neither a continue nor the end of a stop takes the terminal again: the program is
// giving it back for good. Called before the modes are given back, so that a SIGCONT between
// the two cannot leave the shell a raw terminal; uninstall() follows once they are.
void giving_back_for_good();
// Puts back what the signals did before: the terminal has been given back.
void uninstall();
// Gives the terminal back for good at once, as a signal that ends the process does, with the
// bytes prepared in advance: for an end that cannot wait for the display (no memory is left).
// Nothing when the terminal was not taken.
void give_back_at_once();
// The bytes written to the terminal when a signal ends or stops the process (at most 1 KiB):
// they leave it as the shell expects it, in its own colours (leaving the alternate screen brings
// back the colours of the moment it was entered, the PC's own).
void set_restore_bytes(std::string_view bytes);
// Whether the program is in the middle of writing to the terminal: a signal then cuts a frame
// short, and the terminal is told to drop what it had of it.
void note_writing(bool writing);
// Readable when an event has happened since the last take_events().
int wake_fd();
unsigned take_events();

}  // namespace platform::signals
