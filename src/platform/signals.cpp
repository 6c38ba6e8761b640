#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace platform::signals {
namespace {

// State that the handlers read. It is the only global of the platform beside the machine itself:
// a signal handler can reach nothing else.
constexpr std::size_t kRestoreCapacity = 1024;
char g_restore[2][kRestoreCapacity];
std::atomic<std::size_t> g_restore_length[2];
std::atomic<int> g_restore_slot{0};
int g_tty_fd = -1;
termios g_saved{};
termios g_raw{};
int g_wake_pipe[2] = {-1, -1};
std::atomic<unsigned> g_events{0};
bool g_installed = false;
bool g_ignored[NSIG] = {};  // signals ignored when the program started (nohup): left ignored

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV,
                                 SIGABRT, SIGBUS, SIGFPE, SIGILL};

void write_quietly(int fd, const char* bytes, std::size_t n) {
  while (n > 0) {
    ssize_t k = write(fd, bytes, n);
    if (k > 0) {
      bytes += k;
      n -= static_cast<std::size_t>(k);
    } else if (!(k < 0 && errno == EINTR)) {
      return;
    }
  }
}

void give_terminal_back() {
  int slot = g_restore_slot.load();
  write_quietly(g_tty_fd, g_restore[slot], g_restore_length[slot].load());
  tcsetattr(g_tty_fd, TCSADRAIN, &g_saved);
}

void wake(unsigned event) {
  g_events.fetch_or(event);
  char byte = 1;
  ssize_t ignored = write(g_wake_pipe[1], &byte, 1);  // a full pipe already wakes the reader
  (void)ignored;
}

void on_fatal(int sig) {
  int saved_errno = errno;
  give_terminal_back();
  signal(sig, SIG_DFL);
  raise(sig);  // delivered with the default action once this handler returns
  errno = saved_errno;
}

void on_stop(int) {
  int saved_errno = errno;
  give_terminal_back();
  signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);  // stops here until continued
  struct sigaction action {};
  action.sa_handler = on_stop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTSTP, &action, nullptr);
  errno = saved_errno;
}

void on_continue(int) {
  int saved_errno = errno;
  tcsetattr(g_tty_fd, TCSADRAIN, &g_raw);  // the shell may have changed the modes meanwhile
  wake(kContinued);
  errno = saved_errno;
}

void on_resize(int) {
  int saved_errno = errno;
  wake(kResized);
  errno = saved_errno;
}

void set_handler(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, nullptr);
}

}  // namespace

void install(int tty_fd, const termios& saved, const termios& raw) {
  g_tty_fd = tty_fd;
  g_saved = saved;
  g_raw = raw;
  if (g_wake_pipe[0] < 0 && pipe2(g_wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_wake_pipe[0] = g_wake_pipe[1] = -1;
  }
  for (int sig : kFatalSignals) {
    struct sigaction current {};
    sigaction(sig, nullptr, &current);
    g_ignored[sig] = current.sa_handler == SIG_IGN;
    if (!g_ignored[sig]) set_handler(sig, on_fatal);
  }
  set_handler(SIGTSTP, on_stop);
  set_handler(SIGCONT, on_continue);
  set_handler(SIGWINCH, on_resize);
  g_installed = true;
}

void uninstall() {
  if (!g_installed) return;
  for (int sig : kFatalSignals)
    if (!g_ignored[sig]) signal(sig, SIG_DFL);
  signal(SIGTSTP, SIG_DFL);
  signal(SIGCONT, SIG_DFL);
  signal(SIGWINCH, SIG_DFL);
  g_installed = false;
}

void set_restore_bytes(std::string_view bytes) {
  // Written into the slot not in use, then switched over, so a handler never sees half of it.
  int next = 1 - g_restore_slot.load();
  std::size_t n = std::min(bytes.size(), kRestoreCapacity);
  std::memcpy(g_restore[next], bytes.data(), n);
  g_restore_length[next].store(n);
  g_restore_slot.store(next);
}

int wake_fd() {
  if (g_wake_pipe[0] < 0 && pipe2(g_wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  return g_wake_pipe[0];
}

unsigned take_events() {
  char drain[64];
  while (g_wake_pipe[0] >= 0 && read(g_wake_pipe[0], drain, sizeof drain) > 0) {
  }
  return g_events.exchange(0);
}

}  // namespace platform::signals
