#include "platform/console_stream.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace platform {

std::unique_ptr<ConsoleStream> ConsoleStream::open(TextScreen& screen, int fd) {
  std::unique_ptr<ConsoleStream> stream(new ConsoleStream(screen, fd));
  cookie_io_functions_t functions{};
  functions.write = &ConsoleStream::write;
  stream->file_ = fopencookie(stream.get(), "w", functions);
  if (stream->file_ == nullptr) return nullptr;
  std::setvbuf(stream->file_, nullptr, _IONBF, 0);
  return stream;
}

ConsoleStream::~ConsoleStream() {
  if (file_ != nullptr) std::fclose(file_);
}

ssize_t ConsoleStream::write(void* cookie, const char* data, std::size_t size) {
  auto* stream = static_cast<ConsoleStream*>(cookie);
  std::string_view bytes(data, size);
  if (stream->screen_ == nullptr) {
    // The terminal is the shell's again, and adds the CR to each LF itself.
    while (!bytes.empty()) {
      ssize_t n = ::write(stream->fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return -1;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return static_cast<ssize_t>(size);
  }
  // The C library's text mode: a line ends in CR LF on the PC.
  for (std::size_t lf; (lf = bytes.find('\n')) != std::string_view::npos;) {
    stream->screen_->teletype(bytes.substr(0, lf));
    stream->screen_->teletype("\r\n");
    bytes.remove_prefix(lf + 1);
  }
  stream->screen_->teletype(bytes);
  return static_cast<ssize_t>(size);
}

bool is_same_terminal(int fd, int tty_fd) {
  if (!isatty(fd)) return false;
  // /dev/tty has a device number of its own; the terminal behind it tells its real one.
  unsigned int a = 0;
  unsigned int b = 0;
  if (ioctl(fd, TIOCGDEV, &a) == 0 && ioctl(tty_fd, TIOCGDEV, &b) == 0) return a == b;
  struct stat sa {};
  struct stat sb {};
  return fstat(fd, &sa) == 0 && fstat(tty_fd, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

}  // namespace platform
