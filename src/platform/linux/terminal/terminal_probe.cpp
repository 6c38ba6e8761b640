#include "platform/linux/terminal/terminal_probe.h"

namespace platform {

// Asked first: who it is; the sixel geometry and the pixel sizes, where a picture may need them;
// the palette of a sixteen-colour terminal, which may have 256; kitty's query where TERM names
// kitty (everywhere else once the terminal has said who it is); how mlterm sends Alt. The Linux
// console and multiplexers are asked only what they pass over, answer themselves, or make nothing
// of: no name, and nothing a multiplexer would make a title of.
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
  said_.asked(questions, steady_now_ms() + kAnswersDueMs);
  terminal.write_all(probe_queries(questions));
  tell_owed();
}

void TerminalQuestions::tell_owed() {
  if (replies_ == nullptr) return;
  const std::int64_t now_ms = steady_now_ms();
  const std::int64_t until_ms = said_.owed_until_ms(now_ms);
  replies_->answers_due(said_.owed(now_ms),
                        static_cast<int>(until_ms > now_ms ? until_ms - now_ms : 0));
}

bool TerminalQuestions::answers_due() const {
  return said_.batches_answered() < said_.batches_asked() && steady_now_ms() < due_until_ms();
}

bool TerminalQuestions::take(const TerminalReply& reply, Terminal& terminal,
                             const TerminalSize& size) {
  if (!said_.take(reply, size.cols, size.rows, steady_now_ms())) return false;
  tell_owed();
  if (said_.batches_answered() > 0 && !second_asked_) ask_second(terminal, size);
  return true;
}

// kitty's query goes to every terminal not known to print it as text (rxvt, Eterm and the Linux
// console by their TERM; zutty, qterminal, PuTTY and terminology by their answers) or to make it
// a window's title (tmux and GNU screen), and where the cursor's place after it tells whether it
// was printed all the same. xterm, once it has said its name, is asked whether it now sends Alt
// as Esc. A terminal under a locale that does not say UTF-8 is asked whether it shows it.
void TerminalQuestions::ask_second(Terminal& terminal, const TerminalSize& size) {
  second_asked_ = true;
  if (traits_.linux_console || traits_.multiplexer) return;
  const bool second_row = size.rows >= 2;  // where the screen is drawn over what is written
  ProbeQuestions questions;
  questions.kitty = setting_ == GraphicsKind::automatic && said_.kitty_asked_in == 0 &&
                    !traits_.prints_unknown_strings && !said_.prints_unknown_strings && second_row;
  questions.kitty_print_check = questions.kitty;
  questions.alt_mode = said_.alt_mode_asked_in == 0 && said_.name == TerminalName::xterm;
  questions.utf8 = !traits_.input.utf8 && second_row;
  if (questions.kitty || questions.alt_mode || questions.utf8) ask(terminal, questions);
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
