// Standard output when it is the console, the very terminal the display shows. On the PC what
// printf writes reaches the screen through the BIOS teletype: it becomes part of the text screen,
// and whatever draws the screen again draws it too.
#pragma once

#include <cstdio>
#include <memory>

#include "platform/text_screen.h"

namespace platform {

class ConsoleStream {
 public:
  // A C stream, unbuffered as the PC's console is, that writes into `screen` through the
  // teletype, "\n" as CR LF. nullptr when the C library cannot make one.
  static std::unique_ptr<ConsoleStream> open(TextScreen& screen, int fd);
  ~ConsoleStream();
  ConsoleStream(const ConsoleStream&) = delete;
  ConsoleStream& operator=(const ConsoleStream&) = delete;

  std::FILE* file() const { return file_; }
  // The screen is going away: from now on the bytes go to the descriptor as they are.
  void detach() { screen_ = nullptr; }

 private:
  ConsoleStream(TextScreen& screen, int fd) : screen_(&screen), fd_(fd) {}
  static ssize_t write(void* cookie, const char* data, std::size_t size);

  TextScreen* screen_;
  int fd_;
  std::FILE* file_ = nullptr;
};

// Whether `fd` is the same terminal as `tty_fd` (which may be /dev/tty itself).
bool is_same_terminal(int fd, int tty_fd);

}  // namespace platform
