#include "platform/linux/terminal/terminal_probe.h"

#include "platform/pc/clock.h"

namespace platform {

// Asked first: who it is; the sixel geometry and the pixel sizes, where a picture may need them;
// the palette of a sixteen-colour terminal, which may have 256; kitty's query where TERM names
// kitty; how mlterm sends Alt. The Linux console and multiplexers are asked only what they pass
// over, answer themselves, or make nothing of: no name, and nothing a multiplexer would make a
// title of.
ProbeQuestions TerminalQuestions::first_questions(const TerminalSize& size) const {
  const bool pictures = setting_ != GraphicsKind::blocks;
  ProbeQuestions questions;
  questions.identity = !traits_.linux_console;
  questions.kitty =
      setting_ == GraphicsKind::automatic && traits_.term_is_kitty && !traits_.multiplexer;
  questions.sixel_geometry = pictures && setting_ != GraphicsKind::kitty;
  questions.pixel_sizes = pictures && (size.width_px == 0 || size.height_px == 0);
  questions.palette_256 = worth_asking_for_256_colors(traits_);
  questions.alt_mode = traits_.reports_alt_mode && !traits_.multiplexer;
  return questions;
}

// Over a slow link the answers of the terminal come late: it is asked at once. A multiplexer
// answers for itself, and the Linux console is this machine's own: their answers come at once
// when asked, and are asked for when a picture needs them, so that none is still on its way
// should the program be stopped at its first screen (the shell would read it).
void TerminalQuestions::ask_at_start(Terminal& terminal, ReplyReader* replies,
                                     const TerminalSize& size) {
  replies_ = replies;
  if (traits_.multiplexer || traits_.linux_console) return;
  first_asked_ = true;
  ask(terminal, first_questions(size));
}

void TerminalQuestions::ask_for_the_first_picture(Terminal& terminal, const TerminalSize& size) {
  if (first_asked_ || replies_ == nullptr) return;  // nobody would read the answers
  first_asked_ = true;
  ask(terminal, first_questions(size));
}

void TerminalQuestions::ask(Terminal& terminal, const ProbeQuestions& questions) {
  const int batch = ++batches_asked_;
  if (questions.kitty) said_.kitty_asked_in = batch;
  if (questions.palette_256) said_.palette_asked_in = batch;
  if (questions.alt_mode) said_.alt_mode_asked_in = batch;
  terminal.write_all(probe_queries(questions));
  due_until_ms_ = steady_now_ms() + kAnswersDueMs;
  if (replies_ != nullptr) replies_->answers_due(kAnswersDueMs);
}

bool TerminalQuestions::answers_due() const {
  return said_.batches_answered() < batches_asked_ && steady_now_ms() < due_until_ms_;
}

bool TerminalQuestions::take(const TerminalReply& reply, Terminal& terminal,
                             const TerminalSize& size) {
  const int answered_before = said_.batches_answered();
  if (!said_.take(reply, size.cols, size.rows)) return false;
  const int answered = said_.batches_answered();
  if (answered == answered_before) return true;
  if (answered >= batches_asked_ && replies_ != nullptr) replies_->answers_due(0);
  if (!second_asked_) ask_second(terminal);
  return true;
}

// kitty's query goes to a terminal that has said it is kitty or Konsole, which answer it: others
// print it as text, and tmux and GNU screen make it a window's title. xterm, once it has said its
// name, is asked whether it now sends Alt as Esc.
void TerminalQuestions::ask_second(Terminal& terminal) {
  second_asked_ = true;
  if (traits_.linux_console || traits_.multiplexer) return;
  ProbeQuestions questions;
  questions.kitty = setting_ == GraphicsKind::automatic && said_.kitty_asked_in == 0 &&
                    !traits_.prints_unknown_strings &&
                    (said_.name == TerminalName::kitty || said_.name == TerminalName::konsole);
  questions.alt_mode = said_.alt_mode_asked_in == 0 && said_.name == TerminalName::xterm;
  if (questions.kitty || questions.alt_mode) ask(terminal, questions);
}

// The kernel tells the pixels of some terminals; the others are asked again, and answer when
// they answer.
void TerminalQuestions::ask_after_resize(Terminal& terminal, const TerminalSize& size) {
  if (size.width_px > 0 && size.height_px > 0) return;
  if (said_.cell_width() == 0) return;  // it never said: it will not now
  ProbeQuestions questions;
  questions.pixel_sizes = true;
  ask(terminal, questions);
}

}  // namespace platform
