#include "platform/pc/machine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/pc/boot.h"
#include "platform/pc/messages.h"

namespace platform {

int Machine::shut_down_at_exit(int status) {
  Machine* machine = instance_;
  if (machine == nullptr) return status;
  machine->shutdown();
  if (status == 0 && machine->recorder_ && !machine->recorder_->complete())
    return kIncompleteRecordingStatus;
  return status;
}

namespace {

// Memory that the C library could not give: told as operator new tells it, to the new handler
// (which at start ends the program), else as std::bad_alloc.
void no_memory() {
  if (std::new_handler handler = std::get_new_handler()) handler();
  throw std::bad_alloc();
}

}  // namespace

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
      reply_listener_(hardware.reply_listener),
      recorder_(std::move(hardware.recorder)),
      screen_(display_ ? display_->text_cols() : 80, display_ ? display_->text_rows() : 25),
      keyboard_(std::move(hardware.keys)),
      stderr_on_display_(hardware.standard_error_on_screen) {
  if (recorder_) recorder_->text_mode(screen_.cols(), screen_.rows());
  if (reply_listener_) on_display([this](Display&) { reply_listener_->listen(keyboard_); });
  if (hardware.standard_output_on_screen) {
    console_out_ = ConsoleStream::take_standard_output(screen_);
    if (!console_out_) no_memory();
  }
}

Machine::~Machine() { shutdown(); }

Machine& Machine::boot() {
  // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks): a refused setting ends the process
  instance_ = boot_from_environment().release();
  shut_down_at_exit_once();
  return *instance_;
}

void Machine::install(std::unique_ptr<Machine> machine) {
  delete instance_;
  instance_ = machine.release();
  shut_down_at_exit_once();
}

void Machine::present() {
  if (framebuffer_) {
    on_display([this](Display& d) { d.show_graphics(*framebuffer_); });
  } else {
    on_display([this](Display& d) { d.show_text(screen_); });
  }
}

void Machine::flush_standard_output() {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int error = errno;
  if (flushed && !std::ferror(stdout)) return;
  std::clearerr(stdout);
  if (!output_failure_.empty()) return;
  output_failure_ = "what the program printed is lost: standard output could not be written";
  // A write that failed earlier, when the buffer filled, has left no reason behind.
  if (!flushed && error != 0) output_failure_ += std::string(" (") + std::strerror(error) + ")";
  messages::report(output_failure_);
  if (stderr_on_display_) on_display([](Display& d) { d.drawn_over(); });
}

std::uint8_t Machine::read_key() {
  flush_standard_output();  // a prompt without a line end shows before the wait
  present();
  record_key_wait();
  on_display([](Display& d) { d.key_wait_begins(); });
  started_ = true;
  return wait_for_key();
}

void Machine::record_key_wait() {
  if (!recorder_) return;
  const bool was_complete = recorder_->complete();
  if (framebuffer_) {
    recorder_->snapshot(*framebuffer_);
  } else {
    recorder_->snapshot(screen_);
  }
  recorder_->flush();
  // Its report went over the screen: the screen is drawn anew at the next look.
  if (was_complete && !recorder_->complete() && stderr_on_display_)
    on_display([](Display& d) { d.drawn_over(); });
}

std::uint8_t Machine::wait_for_key() {
  for (;;) {
    Keyboard::Result result = keyboard_.wait();
    switch (result.event) {
      case Keyboard::Event::key:
        if (recorder_) recorder_->key(result.code);
        return result.code;
      case Keyboard::Event::reply: take_reply(result.reply); break;
      case Keyboard::Event::wake: take_wake(); break;
      case Keyboard::Event::end: end_of_input();
    }
  }
}

void Machine::take_reply(const TerminalReply& reply) {
  if (!reply_listener_) return;
  on_display([&](Display&) {
    if (reply_listener_->take_reply(reply)) present();
  });
}

void Machine::take_wake() {
  on_display([](Display& d) { d.woken(); });
  present();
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
  on_display([](Display& d) { d.enter_graphics(); });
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
  flush_standard_output();
  on_display([this](Display& d) { d.shutdown(screen_); });
  console_out_.reset();  // standard output given back
  // A report on the terminal was drawn over by the next screen; this one stays.
  if (!stderr_on_display_) return;
  try {
    if (recorder_ && !recorder_->complete())
      messages::report("the recording stopped short: " + recorder_->failure());
    if (!output_failure_.empty()) messages::report(output_failure_);
  } catch (const std::bad_alloc&) {
    messages::report_without_memory("a report was drawn over, and no memory is left to repeat it");
  }
}

}  // namespace platform
