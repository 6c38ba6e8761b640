// How the graphics screen is shown on this terminal: the kind of picture (kitty graphics, sixel
// or half blocks), chosen once, at the first start of graphics mode, as the setting says or by
// asking the terminal; and what the terminal has told of its sizes, then and since.
#pragma once

#include <memory>
#include <string>

#include "platform/linux/terminal/terminal.h"
#include "platform/models/terminal/probe_replies.h"
#include "platform/models/terminal/terminal_reply.h"
#include "platform/models/terminal/terminal_traits.h"
#include "platform/pc/settings.h"
#include "platform/presenters/graphics_presenter.h"

namespace platform {

class TerminalPictures {
 public:
  TerminalPictures(GraphicsKind setting, const TerminalTraits& traits)
      : setting_(setting), traits_(traits) {}

  // Half blocks are drawn from then on in the colours of `traits`.
  void use_traits(const TerminalTraits& traits) { traits_ = traits; }
  bool chosen() const { return presenter_ != nullptr; }
  // Asks the terminal what is worth asking, reading the answers from `replies` where the choice
  // waits for them (none: it waits for nothing), and chooses.
  void choose(Terminal& terminal, ReplyReader* replies, const TerminalSize& size);
  // A late answer, or one to a question asked again: true when a picture shown now must be shown
  // again.
  bool take_reply(const TerminalReply& reply, const TerminalSize& size);
  // The cell may have changed with the window: asks again, without waiting, what the kernel does
  // not tell.
  void ask_after_resize(Terminal& terminal, const TerminalSize& size);

  // The terminal's size, its pixels filled in from what it said when asked, or guessed.
  TerminalSize graphics_size(const TerminalSize& size) const;
  // Appends the bytes that show `framebuffer` on the terminal of `size`.
  void present(const Framebuffer& framebuffer, const TerminalSize& size, std::string& out);
  // The terminal's screen has been cleared or resized: the whole picture next time.
  void invalidate();
  // Appends what removes the picture before the terminal leaves graphics mode.
  void leave(std::string& out);

  const GraphicsPresenter* presenter() const { return presenter_.get(); }

 private:
  void make_presenter(GraphicsKind kind);

  GraphicsKind setting_;
  TerminalTraits traits_;
  std::unique_ptr<GraphicsPresenter> presenter_;
  GraphicsKind presenter_kind_ = GraphicsKind::automatic;  // automatic: none chosen yet
  ProbeReplies terminal_said_;  // what the terminal has said of itself, when asked and since
};

}  // namespace platform
