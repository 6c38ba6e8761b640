// The PC of a Linux process: the terminal when there is one, else a window when a desktop is
// there, else standard input with nothing shown; the recording folder if one is asked for.
#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/linux/terminal/fd_key_source.h"
#include "platform/linux/terminal/signals.h"
#include "platform/linux/terminal/terminal_display.h"
#include "platform/linux/terminal/terminfo.h"
#include "platform/linux/window/window_surface.h"
#include "platform/models/terminal/terminal_traits.h"
#include "platform/monitor/monitor_key_source.h"
#include "platform/pc/boot.h"
#include "platform/pc/messages.h"

namespace platform {
namespace {

bool desktop_is_there() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

// A window of its own, when one was asked for or the desktop is there; false when none opens,
// and why in `error` where one was tried.
bool open_window(Machine::Hardware& hardware, bool asked, std::string& error) {
  if (!asked && !desktop_is_there()) return false;
  std::unique_ptr<WindowSurface> window = WindowSurface::open(program_invocation_short_name, error);
  if (!window) {
    if (asked)
      messages::refuse_to_start("CPOINT_DISPLAY is window, but no window opens (" +
                                messages::printable(error) + ")");
    return false;
  }
  auto display = std::make_unique<MonitorDisplay>(std::move(window));
  hardware.keys = std::make_unique<MonitorKeySource>(*display);
  hardware.display = std::move(display);
  return true;
}

// Memory that runs out before the first screen is shown: the PC is not all there, and the C++
// run-time may have none left even to throw std::bad_alloc (it ends the process with SIGABRT
// then). The program ends as it does for a setting it cannot take: one line on standard error,
// written without memory, and status 2, the terminal given back first if it was taken. Later,
// the PC goes on without what it could not have, as operator new would have it.
void no_memory_at_start() {
  const Machine* machine = Machine::booted();
  if (machine != nullptr && machine->started()) {
    std::set_new_handler(nullptr);
    throw std::bad_alloc();
  }
  signals::give_back_at_once();
  messages::report_without_memory("out of memory at start");
  _exit(2);  // the PC is half put together: nothing of it can be shut down
}

// Descriptors 0 to 2 closed when the program starts would be taken by the first files the PC
// opens, and the program's reports would land in its recording: they are opened on /dev/null.
void open_closed_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int opened = ::open("/dev/null", O_RDWR | O_NOCTTY);  // the lowest free one: fd itself
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

bool is_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// The character set of the locale the environment names (LC_ALL, LC_CTYPE, LANG), as
// nl_langinfo tells it. The program's own locale stays "C": only the set is looked up. A locale
// that is named but not on this machine (a forwarded LANG over SSH) says UTF-8 by its name when it
// does; anything else is the C locale's ASCII.
std::string locale_codeset() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current != nullptr ? current : "C";
  std::string codeset;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    codeset = nl_langinfo(CODESET);
  } else {
    std::string name;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      if (is_set(variable)) {
        name = std::getenv(variable);
        break;
      }
    }
    for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    codeset = name.find(".UTF-8") != std::string::npos || name.find(".UTF8") != std::string::npos
                  ? "UTF-8"
                  : "ANSI_X3.4-1968";
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return codeset;
}

// exit cannot change its status, so a status changed here ends the process itself, as exit
// would, once the standard streams are flushed (handlers registered before this one, the
// sanitizers' leak check among them, are then not run).
void shut_down_at_exit(int status, void*) {
  const int final_status = Machine::shut_down_at_exit(status);
  if (final_status != status) {
    std::fflush(nullptr);
    _exit(final_status);
  }
}

}  // namespace

// Every way out through exit() gives the terminal back; signals have their own handlers. The
// handler is told the status: a run that would end with 0 but whose recording stopped short ends
// with 3 instead.
void shut_down_at_exit_once() {
  static bool registered = false;
  if (!registered) on_exit(shut_down_at_exit, nullptr);
  registered = true;
}

std::unique_ptr<Machine> boot_from_environment() {
  std::set_new_handler(no_memory_at_start);
  open_closed_standard_descriptors();
  SettingsResult read = read_settings([](const char* name) { return std::getenv(name); });
  if (!read.error.empty()) messages::refuse_to_start(read.error);
  const Settings& settings = read.settings;

  // The C library's standard output, as the PC's: written at once to a terminal, through a
  // 512-byte buffer to anything else.
  std::setvbuf(stdout, nullptr, isatty(STDOUT_FILENO) ? _IONBF : _IOFBF, 512);

  // The terminal is known before the recording is made: a terminal that cannot show the PC's
  // screen leaves no recording behind.
  std::unique_ptr<Terminal> terminal;
  if (!settings.display || settings.display == DisplayKind::terminal) {
    terminal = Terminal::open();
    if (!terminal && settings.display == DisplayKind::terminal)
      messages::refuse_to_start(
          "CPOINT_DISPLAY is terminal, but there is no terminal (/dev/tty does not open)");
  }
  TerminalTraits traits;
  if (terminal) {
    const char* term = std::getenv("TERM");
    const char* colorterm = std::getenv("COLORTERM");
    TerminfoEntry entry = read_terminfo(term);
    std::string why_not = why_terminal_cannot_show(term ? term : "", entry);
    if (!why_not.empty()) messages::refuse_to_start(why_not);
    const std::string codeset = locale_codeset();
    TerminalEnvironment environment{
        .colorterm = colorterm ? colorterm : "",
        .term = term ? term : "",
        .codeset = codeset,
        .multiplexer_variables = is_set("TMUX") || is_set("STY"),
        .outer_terminal_sets_eighth_bit = is_set("XTERM_VERSION") || is_set("MLTERM")};
    traits = terminal_traits(environment, entry);
  }

  Machine::Hardware hardware;
  hardware.adapter = settings.adapter;
  if (settings.record_dir) {
    std::string error;
    hardware.recorder = Recorder::open(*settings.record_dir, error);
    if (!hardware.recorder) messages::refuse_to_start(error);
  }
  std::string window_error;
  if (terminal) {
    const int tty_fd = terminal->fd();
    hardware.keys =
        std::make_unique<FdKeySource>(terminal->borrow(), BorrowedFd(signals::wake_fd()));
    // Standard output is the console where it is the terminal the display shows. Standard error
    // stays as it is, so that the last words of a crash still reach the terminal; what the PC
    // writes there is drawn over by the next screen.
    hardware.standard_output_on_screen = is_same_terminal(STDOUT_FILENO, tty_fd);
    hardware.standard_error_on_screen = is_same_terminal(STDERR_FILENO, tty_fd);
    auto display =
        std::make_unique<TerminalDisplay>(std::move(terminal), settings.graphics, traits);
    hardware.reply_listener = display.get();
    hardware.display = std::move(display);
  } else if (settings.display != DisplayKind::none &&
             open_window(hardware, settings.display == DisplayKind::window, window_error)) {
    // The window's keys and screen are in place, and it is the console: what the program prints
    // is shown there, as on the PC's screen, wherever standard output was led (a desktop leads
    // it to a file of its own); a file or a pipe gets it too (console_stream.cpp).
    hardware.standard_output_on_screen = true;
  } else {
    // Nothing shows the PC's screen. Where nobody asked for that (a start without a terminal,
    // as ssh without -t gives), it is said once, rather than the program waiting in silence.
    if (!settings.display)
      messages::report((window_error.empty() ? std::string("no terminal and no desktop")
                                             : "no terminal, and no window opens (" +
                                                   messages::printable(window_error) + ")") +
                       ": the keys are read from standard input, and nothing is shown");
    hardware.keys = std::make_unique<FdKeySource>(BorrowedFd(STDIN_FILENO));
  }
  return std::make_unique<Machine>(std::move(hardware));
}

}  // namespace platform
