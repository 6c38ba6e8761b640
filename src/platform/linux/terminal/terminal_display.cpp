#include "platform/linux/terminal/terminal_display.h"

#include "platform/linux/terminal/signals.h"
#include "platform/linux/terminal/terminal_probe.h"

namespace platform {

TerminalDisplay::TerminalDisplay(std::unique_ptr<Terminal> terminal, GraphicsKind graphics,
                                 const TerminalTraits& traits)
    : terminal_(std::move(terminal)),
      traits_(traits),
      give_back_(traits),
      size_(terminal_->size()),
      text_(traits),
      pictures_(graphics, traits) {
  prepare_for_signals();
  signals::install(terminal_->fd(), terminal_->saved_modes(), terminal_->raw_modes());
  terminal_->enter_raw_mode();
  send(give_back_.take());
}

TerminalDisplay::~TerminalDisplay() {
  if (!shut_down_) {
    send(give_back_.give_back());
    terminal_->restore_modes();
    signals::uninstall();
  }
}

void TerminalDisplay::prepare_for_signals() {
  std::string remove_picture;
  if (in_graphics_) pictures_.leave(remove_picture);
  give_back_.prepare_for_signals(in_graphics_, remove_picture);
}

// A terminal that tells the colour of its palette's entry 255 has 256 colours, and shows the PC's
// brown as brown rather than as ANSI colour 3, which some palettes make yellow.
void TerminalDisplay::listen(ReplyReader& replies) {
  replies_ = &replies;
  if (!worth_asking_for_256_colors(traits_)) return;
  ProbeQuestions questions;
  questions.palette_256 = true;
  if (!probe_terminal(*terminal_, replies, questions, size_.cols, size_.rows).palette_256) return;
  traits_.colors = ColorMode::palette256;
  text_.use_traits(traits_);
  pictures_.use_traits(traits_);
}

bool TerminalDisplay::take_reply(const TerminalReply& reply) {
  return pictures_.take_reply(reply, size_) && in_graphics_;
}

void TerminalDisplay::show_text(TextScreen& screen) {
  out_.clear();
  text_.show(screen, size_, out_);
  if (!out_.empty()) send(out_);
}

void TerminalDisplay::enter_graphics() {
  send(kEnterGraphics);
  in_graphics_ = true;
  if (!pictures_.chosen()) {
    pictures_.choose(*terminal_, replies_, size_);
    // Whatever a terminal printed of queries it did not understand goes with the next frame.
    send("\x1b[2J");
  }
  pictures_.invalidate();
  text_.forget_cursor_and_pen();
  prepare_for_signals();
}

void TerminalDisplay::show_graphics(const Framebuffer& framebuffer) {
  out_.clear();
  pictures_.present(framebuffer, size_, out_);
  if (!out_.empty()) send(out_);
}

void TerminalDisplay::leave_graphics() {
  out_.clear();
  pictures_.leave(out_);
  out_ += kLeaveGraphics;
  send(out_);
  in_graphics_ = false;
  // What the text screen shows now depends on the terminal: its own main screen as it was, or,
  // without a second screen (the Linux console, GNU screen as it comes), nothing. Draw it all.
  text_.forget();
  prepare_for_signals();
}

void TerminalDisplay::woken() { handle_events(signals::take_events()); }

void TerminalDisplay::drawn_over() {
  text_.forget();
  pictures_.invalidate();
}

void TerminalDisplay::handle_events(unsigned events) {
  if (events & signals::kContinued) {
    // Back from a stop: the shell had the terminal. Take its modes and screen again.
    terminal_->enter_raw_mode();
    send(give_back_.take());
    if (in_graphics_) send(kEnterGraphics);
  }
  if (events & (signals::kResized | signals::kContinued)) {
    size_ = terminal_->size();
    text_.forget();
    pictures_.invalidate();
    pictures_.ask_after_resize(*terminal_, size_);
  }
}

void TerminalDisplay::shutdown(TextScreen& screen) {
  if (shut_down_) return;
  if (in_graphics_) leave_graphics();
  show_text(screen);
  send(give_back_.give_back());
  terminal_->restore_modes();
  signals::uninstall();
  shut_down_ = true;
}

}  // namespace platform
