#include "platform/linux/terminal/terminal_display.h"

#include <algorithm>

#include "platform/linux/terminal/signals.h"
#include "platform/pc/clock.h"

namespace platform {

TerminalDisplay::TerminalDisplay(std::unique_ptr<Terminal> terminal, GraphicsKind graphics,
                                 const TerminalTraits& traits)
    : terminal_(std::move(terminal)),
      traits_(traits),
      give_back_(traits),
      size_(terminal_->size()),
      text_(traits),
      pictures_(graphics, traits),
      questions_(traits, graphics),
      input_form_(traits.input) {
  prepare_for_signals();
  signals::install(terminal_->fd(), terminal_->saved_modes(), terminal_->raw_modes());
  terminal_->enter_raw_mode();
  send(give_back_.take());
}

TerminalDisplay::~TerminalDisplay() {
  if (!shut_down_) {
    signals::giving_back_for_good();
    send(give_back_.give_back());
    terminal_->restore_modes();
    signals::uninstall();
  }
}

void TerminalDisplay::prepare_for_signals() {
  std::string remove_picture;
  if (in_graphics_) pictures_.removal_for_signals(remove_picture);
  give_back_.prepare_for_signals(in_graphics_, remove_picture);
}

// The questions go at once, before anything is shown; the first screen does not wait for them.
void TerminalDisplay::listen(ReplyReader& replies) {
  replies.read_keys_as(input_form_);
  questions_.ask_at_start(*terminal_, &replies, size_);
}

bool TerminalDisplay::take_reply(const TerminalReply& reply) {
  if (!questions_.take(reply, *terminal_, size_)) return false;
  return follow_answers();
}

bool TerminalDisplay::follow_answers() {
  const ProbeReplies& said = questions_.said();
  bool changed = false;
  // A terminal that tells the colour of its palette's entry 255 has 256 colours, and shows the
  // PC's brown as brown rather than as ANSI colour 3, which some palettes make yellow.
  if (said.palette_256 && traits_.colors == ColorMode::ansi16) {
    traits_.colors = ColorMode::palette256;
    changed = true;
  }
  // A terminal that shows UTF-8 where the locale did not say so: it is written to, and read, in
  // UTF-8 from now on.
  if (said.utf8 == Utf8Shown::yes && traits_.charset != Charset::utf8) {
    traits_.charset = Charset::utf8;
    traits_.input.utf8 = true;
    changed = true;
  }
  if (changed) {
    text_.use_traits(traits_);
    pictures_.use_traits(traits_);
  }
  // What the terminal printed of a question, or the character that asked whether it shows UTF-8,
  // is drawn over.
  if (said.utf8 != utf8_said_ || said.printed_kitty_query != printed_said_) {
    utf8_said_ = said.utf8;
    printed_said_ = said.printed_kitty_query;
    text_.forget();
    pictures_.invalidate();
    changed = true;
  }
  // zutty's keypad sends digits outside the keypad's application mode.
  if (said.needs_keypad_application && !traits_.keypad_application) {
    use_keypad_application(traits_);
    give_back_ = TerminalGiveBack(traits_);
    send(kKeypadApplication);
    prepare_for_signals();
  }
  // xterm that still sends Alt with the eighth bit, though asked for Esc: its Alt is read so.
  InputForm form = traits_.input;
  if (said.alt_mode == AltMode::eighth_bit) form.eighth_bit_alt = true;
  if (form != input_form_ && questions_.replies() != nullptr) {
    input_form_ = form;
    questions_.replies()->read_keys_as(form);
  }
  if (pictures_.follow(said)) changed = true;
  if (changed && in_graphics_) prepare_for_signals();
  return changed;
}

void TerminalDisplay::wait_for_answers(int wait_ms) {
  ReplyReader* replies = questions_.replies();
  const std::int64_t until_ms = steady_now_ms() + wait_ms;
  while (replies != nullptr && questions_.answers_due()) {
    const std::int64_t left_ms = std::min(until_ms, questions_.due_until_ms()) - steady_now_ms();
    if (left_ms <= 0) break;
    if (std::optional<TerminalReply> reply = replies->wait_reply(static_cast<int>(left_ms))) {
      questions_.take(*reply, *terminal_, size_);
      continue;
    }
    // No reply: the time is up, the input has ended, or a signal wants handling.
    const unsigned events = signals::take_events();
    if (events == 0) break;
    handle_events(events);
  }
  follow_answers();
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
    // The first picture waits a moment for answers not yet in; later ones change it when they
    // come.
    questions_.ask_for_the_first_picture(*terminal_, size_);
    wait_for_answers(kFirstPictureWaitMs);
    pictures_.choose(questions_.said());
    send("\x1b[2J");  // the alternate screen as another program may have left it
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
    questions_.ask_after_resize(*terminal_, size_);
  }
}

void TerminalDisplay::shutdown(TextScreen& screen) {
  if (shut_down_) return;
  if (in_graphics_) leave_graphics();
  show_text(screen);
  signals::giving_back_for_good();
  send(give_back_.give_back());
  terminal_->restore_modes();
  signals::uninstall();
  shut_down_ = true;
}

}  // namespace platform
