#include "platform/linux/terminal/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/pc/clock.h"

namespace platform::signals {
namespace {

// State that the handlers read. It is the only global of the platform beside the machine itself:
// a signal handler can reach nothing else.
constexpr std::size_t kRestoreCapacity = 1024;
char g_restore[2][kRestoreCapacity];
std::atomic<std::size_t> g_restore_length[2];
std::atomic<int> g_restore_slot{0};
std::atomic<bool> g_writing{false};
int g_tty_fd = -1;
termios g_saved{};
termios g_raw{};
int g_wake_pipe[2] = {-1, -1};
std::atomic<unsigned> g_events{0};
// Set once the terminal is being given back for good: a continue no longer takes it again.
std::atomic<bool> g_giving_back{false};
bool g_installed = false;
struct sigaction g_previous[NSIG] = {};  // what each signal did before: put back on the way out
bool g_handled[NSIG] = {};
// A stack overflow leaves no stack to run a handler on: it runs on this one.
alignas(16) char g_alternate_stack[64 * 1024];

// A terminal that has stopped reading (a stalled link, a frozen emulator, a held scroll) must not
// keep a dying process alive: what gives it back gets this long, and is dropped after.
constexpr std::int64_t kRestoreBudgetMs = 250;

// Ends any escape sequence or image the terminal was in the middle of receiving.
constexpr char kCancel[] = "\x18";

// The signals whose default action ends the process; the real-time ones are added at install.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                                  SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
                                  SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
                                  SIGPROF, SIGIO,   SIGPWR,    SIGSYS};

// Writes what the terminal takes until the deadline, never waiting past it.
void write_until(int fd, const char* bytes, std::size_t n, std::int64_t deadline_ms) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return;
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  while (n > 0) {
    ssize_t k = write(fd, bytes, n);
    if (k > 0) {
      bytes += k;
      n -= static_cast<std::size_t>(k);
    } else if (k < 0 && errno == EINTR) {
      continue;
    } else if (k < 0 && errno == EAGAIN) {
      std::int64_t left_ms = deadline_ms - steady_now_ms();
      if (left_ms <= 0) break;
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, static_cast<int>(left_ms));
    } else {
      break;  // hung up, or gone
    }
  }
  fcntl(fd, F_SETFL, flags);
}

void give_terminal_back() {
  std::int64_t deadline_ms = steady_now_ms() + kRestoreBudgetMs;
  if (g_writing.load()) write_until(g_tty_fd, kCancel, sizeof kCancel - 1, deadline_ms);
  int slot = g_restore_slot.load();
  write_until(g_tty_fd, g_restore[slot], g_restore_length[slot].load(), deadline_ms);
  // At once, not once the output has drained: it may never drain.
  tcsetattr(g_tty_fd, TCSANOW, &g_saved);
}

void wake(unsigned event) {
  g_events.fetch_or(event);
  char byte = 1;
  ssize_t ignored = write(g_wake_pipe[1], &byte, 1);  // a full pipe already wakes the reader
  (void)ignored;
}

// The shell may have changed the modes while the program was stopped. Once the program has
// begun to give the terminal back for good, it stays with the shell.
void take_terminal_again() {
  if (g_giving_back.load()) return;
  tcsetattr(g_tty_fd, TCSANOW, &g_raw);
  wake(kContinued);
}

void on_ending(int sig, siginfo_t* info, void*) {
  int saved_errno = errno;
  give_terminal_back();
  sigaction(sig, &g_previous[sig], nullptr);
  // A fault of the processor comes again as soon as this handler returns, to the action it had
  // before; any other signal is sent again, and that action taken once the handler returns.
  bool fault_recurs = (sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL) &&
                      info != nullptr && info->si_code > 0;
  if (!fault_recurs) raise(sig);
  errno = saved_errno;
}

void set_handler(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, nullptr);
}

void on_stop(int) {
  int saved_errno = errno;
  give_terminal_back();
  signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  // Stops here until continued. A process group without job control is not stopped at all: the
  // kernel discards the stop, and no continue will come to take the terminal again.
  raise(SIGTSTP);
  set_handler(SIGTSTP, on_stop);
  take_terminal_again();
  errno = saved_errno;
}

void on_continue(int) {
  int saved_errno = errno;
  take_terminal_again();
  errno = saved_errno;
}

void on_resize(int) {
  int saved_errno = errno;
  wake(kResized);
  errno = saved_errno;
}

// Installs `action` for `sig` unless the program was started with the signal ignored (nohup).
void handle(int sig, const struct sigaction& action) {
  struct sigaction previous {};
  if (sigaction(sig, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) return;
  if (sigaction(sig, &action, nullptr) != 0) return;
  g_previous[sig] = previous;
  g_handled[sig] = true;
}

void use_alternate_stack() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0)
    return;  // one is there already (a sanitizer's, say)
  stack_t ours{};
  ours.ss_sp = g_alternate_stack;
  ours.ss_size = sizeof g_alternate_stack;
  sigaltstack(&ours, nullptr);
}

}  // namespace

void install(int tty_fd, const termios& saved, const termios& raw) {
  uninstall();  // a second terminal takes the place of the first
  g_tty_fd = tty_fd;
  g_giving_back.store(false);
  g_saved = saved;
  g_raw = raw;
  if (g_wake_pipe[0] < 0 && pipe2(g_wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_wake_pipe[0] = g_wake_pipe[1] = -1;
  }
  use_alternate_stack();

  struct sigaction ending {};
  ending.sa_sigaction = on_ending;
  sigfillset(&ending.sa_mask);  // one signal at a time gives the terminal back
  ending.sa_flags = SA_SIGINFO | SA_ONSTACK;
  for (int sig : kEndingSignals) handle(sig, ending);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) handle(sig, ending);

  using Handler = void (*)(int);
  constexpr std::pair<int, Handler> kOthers[] = {
      {SIGTSTP, on_stop}, {SIGCONT, on_continue}, {SIGWINCH, on_resize}};
  for (auto [sig, handler] : kOthers) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    handle(sig, action);
  }
  g_installed = true;
}

void giving_back_for_good() { g_giving_back.store(true); }

void give_back_at_once() {
  if (!g_installed) return;
  giving_back_for_good();
  give_terminal_back();
}

void uninstall() {
  if (!g_installed) return;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (!g_handled[sig]) continue;
    sigaction(sig, &g_previous[sig], nullptr);
    g_handled[sig] = false;
  }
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

void note_writing(bool writing) { g_writing.store(writing); }

int wake_fd() {
  if (g_wake_pipe[0] < 0 && pipe2(g_wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  return g_wake_pipe[0];
}

// One read, not a read until the pipe is empty: under a flood of signals it never is. The events
// themselves are in g_events; a byte left in the pipe only wakes the wait once more.
unsigned take_events() {
  char drain[4096];
  if (g_wake_pipe[0] >= 0) {
    ssize_t ignored = read(g_wake_pipe[0], drain, sizeof drain);
    (void)ignored;
  }
  return g_events.exchange(0);
}

}  // namespace platform::signals
