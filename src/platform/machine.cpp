#include "platform/machine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/messages.h"
#include "platform/signals.h"
#include "platform/terminal_display.h"
#include "platform/terminal_traits.h"
#include "platform/terminfo.h"
#include "platform/window_display.h"

namespace platform {
namespace {

[[noreturn]] void refuse(const std::string& why) {
  messages::report(why);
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
    if (asked)
      refuse("CPOINT_DISPLAY is window, but no window opens (" + messages::printable(error) + ")");
    return false;
  }
  hardware.keys = std::make_unique<WindowKeySource>(*window);
  hardware.display = std::move(window);
  return true;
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

struct Booted {
  std::unique_ptr<Machine> machine;
  int tty_fd = -1;  // the terminal the display shows, if any
  bool window = false;
};

// Standard output led somewhere to be read back: a file or a pipe. Anything else (a terminal,
// /dev/null, the desktop's journal) nobody reads while the window is up: the window is the
// console.
bool standard_output_is_redirected() {
  struct stat st {};
  return fstat(STDOUT_FILENO, &st) == 0 && (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode));
}

Booted boot_from_environment() {
  open_closed_standard_descriptors();
  SettingsResult read = read_settings([](const char* name) { return std::getenv(name); });
  if (!read.error.empty()) refuse(read.error);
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
      refuse("CPOINT_DISPLAY is terminal, but there is no terminal (/dev/tty does not open)");
  }
  TerminalTraits traits;
  if (terminal) {
    const char* term = std::getenv("TERM");
    const char* colorterm = std::getenv("COLORTERM");
    TerminfoEntry entry = read_terminfo(term);
    std::string why_not = why_terminal_cannot_show(term ? term : "", entry);
    if (!why_not.empty()) refuse(why_not);
    traits = terminal_traits(colorterm ? colorterm : "", term ? term : "", entry);
  }

  Machine::Hardware hardware;
  hardware.adapter = settings.adapter;
  if (settings.record_dir) {
    std::string error;
    hardware.recorder = Recorder::open(*settings.record_dir, error);
    if (!hardware.recorder) refuse(error);
  }
  int tty_fd = -1;
  bool window = false;
  if (terminal) {
    tty_fd = terminal->fd();
    hardware.keys = std::make_unique<FdKeySource>(tty_fd, signals::wake_fd());
    hardware.display =
        std::make_unique<TerminalDisplay>(std::move(terminal), settings.graphics, traits);
  } else if (settings.display != DisplayKind::none &&
             open_window(hardware, settings.display == DisplayKind::window)) {
    window = true;  // the window's keys and screen are in place
  } else {
    hardware.keys = std::make_unique<FdKeySource>(STDIN_FILENO, -1);
  }
  return {std::make_unique<Machine>(std::move(hardware)), tty_fd, window};
}

}  // namespace

// Every way out through exit() gives the terminal back; signals have their own handlers. The
// handler is told the status: a run that would end with 0 but whose recording stopped short ends
// with 3 instead. exit cannot change its status, so the handler ends the process itself, as exit
// would, once the standard streams are flushed (handlers registered before this one, the
// sanitizers' leak check among them, are then not run).
void Machine::shut_down_at_exit(int status, void*) {
  Machine* machine = instance_;
  if (machine == nullptr) return;
  machine->shutdown();
  if (status == 0 && machine->recorder_ && !machine->recorder_->complete()) {
    std::fflush(nullptr);
    _exit(kIncompleteRecordingStatus);
  }
}

static void shut_down_at_exit_once(void (*shut_down)(int, void*)) {
  static bool registered = false;
  if (!registered) on_exit(shut_down, nullptr);
  registered = true;
}

template <typename Call>
void Machine::on_display(Call call) {
  if (!display_) return;
  try {
    call(*display_);
  } catch (const std::bad_alloc&) {
    // The screen stays in the PC as it is; the next key wait shows it, memory allowing.
  }
}

Machine::Machine(Hardware hardware)
    : adapter_(hardware.adapter),
      display_(std::move(hardware.display)),
      recorder_(std::move(hardware.recorder)),
      screen_(display_ ? display_->text_cols() : 80, display_ ? display_->text_rows() : 25),
      keyboard_(std::move(hardware.keys)) {
  if (recorder_) recorder_->text_mode(screen_.cols(), screen_.rows());
  on_display([this](Display& d) { d.start(keyboard_); });
}

Machine::~Machine() { shutdown(); }

Machine& Machine::boot() {
  // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks): a refused setting ends the process
  Booted booted = boot_from_environment();
  instance_ = booted.machine.release();
  if (booted.tty_fd >= 0) instance_->use_as_console(booted.tty_fd);
  if (booted.window && !standard_output_is_redirected())
    instance_->write_standard_output_to_screen();
  shut_down_at_exit_once(shut_down_at_exit);
  return *instance_;
}

void Machine::install(std::unique_ptr<Machine> machine) {
  delete instance_;
  instance_ = machine.release();
  shut_down_at_exit_once(shut_down_at_exit);
}

void Machine::use_as_console(int tty_fd) {
  if (is_same_terminal(STDOUT_FILENO, tty_fd)) write_standard_output_to_screen();
  // Standard error stays as it is, so that the last words of a crash still reach the terminal;
  // what the PC writes there is drawn over by the next screen.
  stderr_on_display_ = is_same_terminal(STDERR_FILENO, tty_fd);
}

void Machine::write_standard_output_to_screen() {
  if (!(console_out_ = ConsoleStream::open(screen_, STDOUT_FILENO))) return;
  std::fflush(stdout);
  saved_stdout_ = stdout;
  stdout = console_out_->file();
}

void Machine::restore_standard_output() {
  if (!console_out_) return;
  stdout = saved_stdout_;
  console_out_.reset();
}

void Machine::present() {
  if (framebuffer_) {
    on_display([this](Display& d) { d.show_graphics(*framebuffer_); });
  } else {
    on_display([this](Display& d) { d.show_text(screen_); });
  }
}

std::uint8_t Machine::read_key() {
  std::fflush(stdout);  // a prompt without a line end shows before the wait
  present();
  if (recorder_) {
    bool was_complete = recorder_->complete();
    if (framebuffer_) {
      recorder_->snapshot(*framebuffer_);
    } else {
      recorder_->snapshot(screen_);
    }
    recorder_->flush();
    // Its report went over the screen: the screen is drawn anew at the next look.
    if (was_complete && !recorder_->complete() && stderr_on_display_)
      on_display([](Display& d) { d.handle_events(signals::kResized); });
  }
  for (;;) {
    Keyboard::Result result = keyboard_.wait();
    switch (result.event) {
      case Keyboard::Event::key:
        if (recorder_) recorder_->key(result.code);
        return result.code;
      case Keyboard::Event::reply:
        // The terminal's answer to something asked earlier: never a key.
        on_display([&](Display& d) {
          if (d.take_reply(result.reply)) present();
        });
        break;
      case Keyboard::Event::wake:
        on_display([](Display& d) { d.handle_events(signals::take_events()); });
        present();
        break;
      case Keyboard::Event::end: end_of_input();
    }
  }
}

void Machine::end_of_input() {
  shutdown();
  messages::report("the keyboard's input has ended");
  std::exit(2);
}

bool Machine::enter_graphics(int width_px, int height_px, const Palette& palette) {
  framebuffer_.emplace(width_px, height_px, palette);
  if (!framebuffer_->valid()) {
    framebuffer_.reset();
    return false;
  }
  on_display([this](Display& d) { d.enter_graphics(keyboard_); });
  return true;
}

void Machine::leave_graphics() {
  framebuffer_.reset();
  screen_.mode_switched();
  on_display([](Display& d) { d.leave_graphics(); });
}

void Machine::shutdown() {
  if (shut_down_) return;
  shut_down_ = true;
  if (recorder_) recorder_->flush();
  on_display([this](Display& d) { d.shutdown(screen_); });
  restore_standard_output();
  // A report on the terminal was drawn over by the next screen; this one stays.
  if (recorder_ && !recorder_->complete() && stderr_on_display_)
    messages::report("the recording stopped short: " + recorder_->failure());
}

}  // namespace platform
