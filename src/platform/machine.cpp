#include "platform/machine.h"

#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/signals.h"
#include "platform/terminal_display.h"
#include "platform/terminal_traits.h"
#include "platform/terminfo.h"

namespace platform {
namespace {

[[noreturn]] void refuse(const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, why.c_str());
  std::exit(2);
}

std::unique_ptr<Machine> boot_from_environment() {
  SettingsResult read = read_settings([](const char* name) { return std::getenv(name); });
  if (!read.error.empty()) refuse(read.error);
  const Settings& settings = read.settings;

  // The C library's standard output, as the PC's: written at once to a terminal, through a
  // 512-byte buffer to anything else.
  std::setvbuf(stdout, nullptr, isatty(STDOUT_FILENO) ? _IONBF : _IOFBF, 512);

  std::unique_ptr<Terminal> terminal;
  if (settings.display != DisplayKind::none) {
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
  if (terminal) {
    int tty = terminal->fd();
    hardware.keys = std::make_unique<FdKeySource>(tty, signals::wake_fd());
    hardware.display =
        std::make_unique<TerminalDisplay>(std::move(terminal), settings.graphics, traits);
  } else {
    hardware.keys = std::make_unique<FdKeySource>(STDIN_FILENO, -1);
  }
  return std::make_unique<Machine>(std::move(hardware));
}

}  // namespace

void Machine::shut_down_at_exit() {
  if (instance_ != nullptr) instance_->shutdown();
}

// Every way out through exit() gives the terminal back; signals have their own handlers.
static void shut_down_at_exit_once(void (*shut_down)()) {
  static bool registered = false;
  if (!registered) std::atexit(shut_down);
  registered = true;
}

Machine::Machine(Hardware hardware)
    : adapter_(hardware.adapter),
      display_(std::move(hardware.display)),
      recorder_(std::move(hardware.recorder)),
      screen_(display_ ? display_->text_cols() : 80, display_ ? display_->text_rows() : 25),
      keyboard_(std::move(hardware.keys)) {
  if (recorder_) recorder_->text_mode(screen_.cols(), screen_.rows());
  if (display_) display_->start(keyboard_);
}

Machine::~Machine() { shutdown(); }

Machine& Machine::boot() {
  instance_ = boot_from_environment().release();
  shut_down_at_exit_once(shut_down_at_exit);
  return *instance_;
}

void Machine::install(std::unique_ptr<Machine> machine) {
  delete instance_;
  instance_ = machine.release();
  shut_down_at_exit_once(shut_down_at_exit);
}

void Machine::present() {
  if (!display_) return;
  if (framebuffer_) {
    display_->show_graphics(*framebuffer_);
  } else {
    display_->show_text(screen_);
  }
}

std::uint8_t Machine::read_key() {
  std::fflush(stdout);  // a prompt without a line end shows before the wait
  present();
  if (recorder_) {
    if (framebuffer_) {
      recorder_->snapshot(*framebuffer_);
    } else {
      recorder_->snapshot(screen_);
    }
    recorder_->flush();
  }
  for (;;) {
    Keyboard::Result result = keyboard_.wait();
    switch (result.event) {
      case Keyboard::Event::key:
        if (recorder_) recorder_->key(result.code);
        return result.code;
      case Keyboard::Event::reply:
        // The terminal's answer to something asked earlier: never a key.
        if (display_ && display_->take_reply(result.reply)) present();
        break;
      case Keyboard::Event::wake:
        if (display_) display_->handle_events(signals::take_events());
        present();
        break;
      case Keyboard::Event::end: end_of_input();
    }
  }
}

void Machine::end_of_input() {
  shutdown();
  std::fprintf(stderr, "%s: the keyboard's input has ended\n", program_invocation_short_name);
  std::exit(2);
}

bool Machine::enter_graphics(int width_px, int height_px, const Palette& palette) {
  framebuffer_.emplace(width_px, height_px, palette);
  if (!framebuffer_->valid()) {
    framebuffer_.reset();
    return false;
  }
  if (display_) display_->enter_graphics(keyboard_);
  return true;
}

void Machine::leave_graphics() {
  framebuffer_.reset();
  screen_.mode_switched();
  if (display_) display_->leave_graphics();
}

void Machine::shutdown() {
  if (shut_down_) return;
  shut_down_ = true;
  if (display_) display_->shutdown(screen_);
  if (recorder_) recorder_->flush();
}

}  // namespace platform
