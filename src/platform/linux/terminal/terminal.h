// The controlling terminal: its modes, its size, and the bytes going to and from it.
#pragma once

#include <termios.h>

#include <memory>
#include <string_view>

#include "platform/linux/terminal/descriptor.h"

#include "platform/models/terminal/terminal_size.h"

namespace platform {

class Terminal {
 public:
  // Opens /dev/tty; nullptr when the process has no controlling terminal.
  static std::unique_ptr<Terminal> open();
  // Takes over a descriptor that is a terminal (a pseudo-terminal of a test, say), to close it
  // when it goes; nullptr, and the descriptor closed, if it is not one.
  static std::unique_ptr<Terminal> adopt(int fd);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  int fd() const { return fd_.get(); }
  // For whoever reads the terminal's keys: the terminal must outlive it.
  BorrowedFd borrow() const { return BorrowedFd(fd_.get()); }
  const termios& saved_modes() const { return saved_; }
  const termios& raw_modes() const { return raw_; }

  void enter_raw_mode();
  void restore_modes();
  // The window's size, at most kMaxTextCols × kMaxTextRows, and its pixels when they are
  // plausible.
  TerminalSize size() const;
  // Writes everything, through short writes, interruptions and a full output queue. Gives up
  // quietly when the terminal has gone away.
  void write_all(std::string_view bytes);

 private:
  explicit Terminal(int fd);

  OwnedFd fd_;
  termios saved_{};
  termios raw_{};
  bool raw_active_ = false;
};

// The same loop for any descriptor.
void write_all_to(int fd, std::string_view bytes);

// Whether `fd` is the same terminal as `tty_fd` (which may be /dev/tty itself).
bool is_same_terminal(int fd, int tty_fd);

}  // namespace platform
