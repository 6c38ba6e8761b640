// Asking the terminal what it can show and who it is. The questions go at start, and the answers
// are taken whenever they come, through the keyboard, as every byte the terminal sends: over a
// slow link that may be a second later, and they count all the same. Keys typed meanwhile wait
// there for getch.
#pragma once

#include <cstdint>

#include "platform/linux/terminal/terminal.h"
#include "platform/models/terminal/probe_replies.h"
#include "platform/models/terminal/terminal_reply.h"
#include "platform/models/terminal/terminal_size.h"
#include "platform/models/terminal/terminal_traits.h"
#include "platform/pc/clock.h"
#include "platform/pc/settings.h"

namespace platform {

// How long the first picture waits for answers still due: less than a person notices. Answers
// that come after it change the picture then.
inline constexpr int kFirstPictureWaitMs = 100;

class TerminalQuestions {
 public:
  TerminalQuestions(const TerminalTraits& traits, GraphicsKind setting)
      : traits_(traits), setting_(setting) {}

  // At start: asks what is worth asking of this terminal, and goes on at once. The answers are
  // read from `replies` (none: only what is read elsewhere and handed to take()). A terminal that
  // answers from this machine (a multiplexer, the Linux console) is asked at the first picture
  // instead, which waits for its answers.
  void ask_at_start(Terminal& terminal, ReplyReader* replies, const TerminalSize& size);
  // At the first picture: what was left for it is asked.
  void ask_for_the_first_picture(Terminal& terminal, const TerminalSize& size);
  // A reply that came. True when it answered a question. Once the terminal has said who it is,
  // what only some terminals can be asked is asked of those.
  bool take(const TerminalReply& reply, Terminal& terminal, const TerminalSize& size);
  // The window has changed: what the kernel does not tell of its pixels is asked again, of a
  // terminal that told it before.
  void ask_after_resize(Terminal& terminal, const TerminalSize& size);

  // A batch of questions is not answered yet, and its time is not up.
  bool answers_due() const;
  // When the answers due stop being waited for, on the steady clock.
  std::int64_t due_until_ms() const { return said_.owed_until_ms(steady_now_ms()); }
  ReplyReader* replies() const { return replies_; }
  const ProbeReplies& said() const { return said_; }

 private:
  void ask(Terminal& terminal, const ProbeQuestions& questions);
  ProbeQuestions first_questions(const TerminalSize& size) const;
  // What is asked once the first batch is answered, of a terminal that has said who it is:
  // kitty's query of every terminal not known to print it, how xterm sends Alt, whether it shows
  // UTF-8 where the locale does not say so.
  void ask_second(Terminal& terminal, const TerminalSize& size);
  // Tells the keyboard the answers still owed.
  void tell_owed();

  TerminalTraits traits_;
  GraphicsKind setting_;
  ReplyReader* replies_ = nullptr;
  ProbeReplies said_;
  bool second_asked_ = false;
  bool first_asked_ = false;
};

}  // namespace platform
