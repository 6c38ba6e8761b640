#include "platform/linux/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/linux/terminal/signals.h"

namespace platform {

std::unique_ptr<Terminal> Terminal::open() {
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return adopt(fd);
}

std::unique_ptr<Terminal> Terminal::adopt(int fd) {
  termios modes{};
  if (tcgetattr(fd, &modes) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<Terminal>(new Terminal(fd));
}

Terminal::Terminal(int fd) : fd_(fd) {
  tcgetattr(fd, &saved_);
  raw_ = saved_;
  // The keyboard of a PC: every key comes at once, unechoed and untranslated.
  raw_.c_lflag &= ~static_cast<tcflag_t>(ECHO);    // no echo: getch does not echo
  raw_.c_lflag &= ~static_cast<tcflag_t>(ICANON);  // no line editing: one key at a time
  raw_.c_lflag &= ~static_cast<tcflag_t>(ISIG);    // Ctrl+C is code 3, Ctrl+Z code 26
  raw_.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);  // Ctrl+V and Ctrl+O are keys too
  raw_.c_iflag &= ~static_cast<tcflag_t>(ICRNL);   // Enter stays CR (13)
  raw_.c_iflag &= ~static_cast<tcflag_t>(INLCR | IGNCR);
  raw_.c_iflag &= ~static_cast<tcflag_t>(IXON);    // Ctrl+S and Ctrl+Q are keys, not flow control
  raw_.c_iflag &= ~static_cast<tcflag_t>(ISTRIP);  // all eight bits of UTF-8 input
  raw_.c_iflag &= ~static_cast<tcflag_t>(BRKINT);
  // Output post-processing stays on, so printf's "\n" reaches the screen as CR LF.
  raw_.c_cc[VMIN] = 1;
  raw_.c_cc[VTIME] = 0;
}

Terminal::~Terminal() { restore_modes(); }

void Terminal::enter_raw_mode() {
  tcsetattr(fd_.get(), TCSADRAIN, &raw_);
  raw_active_ = true;
}

void Terminal::restore_modes() {
  if (!raw_active_) return;
  tcsetattr(fd_.get(), TCSADRAIN, &saved_);
  raw_active_ = false;
}

TerminalSize Terminal::size() const {
  TerminalSize size;
  winsize ws{};
  if (ioctl(fd_.get(), TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    size.cols = std::min<int>(ws.ws_col, kMaxTextCols);
    size.rows = std::min<int>(ws.ws_row, kMaxTextRows);
    // Some terminals report no pixel size, and some links report nonsense: a cell of fewer than
    // two or more than a hundred pixels is taken as unknown. The pixels are those of the cells
    // in use.
    int cell_w = ws.ws_xpixel / ws.ws_col;
    int cell_h = ws.ws_ypixel / ws.ws_row;
    if (cell_w >= 2 && cell_w <= 100 && cell_h >= 2 && cell_h <= 100) {
      size.width_px = ws.ws_col <= kMaxTextCols ? ws.ws_xpixel : cell_w * kMaxTextCols;
      size.height_px = ws.ws_row <= kMaxTextRows ? ws.ws_ypixel : cell_h * kMaxTextRows;
    }
  }
  return size;
}

void Terminal::write_all(std::string_view bytes) {
  signals::note_writing(true);
  write_all_to(fd_.get(), bytes);
  signals::note_writing(false);
}

void write_all_to(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, 1000) > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return;
    } else {
      return;  // the terminal hung up, or the descriptor is gone
    }
  }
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
