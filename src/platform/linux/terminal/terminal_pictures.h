// How the graphics screen is shown on this terminal: the kind of picture (kitty graphics, sixel
// or half blocks), as the setting says or as the terminal's answers say, chosen at the first
// start of graphics mode and chosen again when an answer that came later says otherwise; and
// what the terminal has told of its sizes, then and since.
#pragma once

#include <memory>
#include <string>

#include "platform/models/terminal/probe_replies.h"
#include "platform/models/terminal/terminal_size.h"
#include "platform/models/terminal/terminal_traits.h"
#include "platform/pc/settings.h"
#include "platform/presenters/graphics_presenter.h"

namespace platform {

class TerminalPictures {
 public:
  TerminalPictures(GraphicsKind setting, const TerminalTraits& traits)
      : setting_(setting), traits_(traits) {}

  // Half blocks are drawn from then on in the colours of `traits`.
  void use_traits(const TerminalTraits& traits);
  bool chosen() const { return presenter_ != nullptr; }
  // Chooses by what the terminal has said so far.
  void choose(const ProbeReplies& said);
  // What the terminal has said since: true when a picture shown now must be shown again (another
  // kind of picture, another size of cell, another largest picture).
  bool follow(const ProbeReplies& said);

  // The terminal's size, its pixels filled in from what it said, or guessed.
  TerminalSize graphics_size(const TerminalSize& size) const;
  // Appends the bytes that show `framebuffer` on the terminal of `size`.
  void present(const Framebuffer& framebuffer, const TerminalSize& size, std::string& out);
  // The terminal's screen has been cleared or resized: the whole picture next time.
  void invalidate();
  // Appends what removes the picture before the terminal leaves graphics mode.
  void leave(std::string& out);
  // The same, for a signal handler to write should one end the process while the picture is up.
  void removal_for_signals(std::string& out);

  const GraphicsPresenter* presenter() const { return presenter_.get(); }

 private:
  GraphicsKind kind_for(const ProbeReplies& said) const;
  void make_presenter(GraphicsKind kind);
  // Paints the terminal of `size` black: around a picture of pixels the monitor is black, not in
  // the terminal's own background (Konsole's is grey).
  void paint_black(const TerminalSize& size, std::string& out) const;

  GraphicsKind setting_;
  TerminalTraits traits_;
  std::unique_ptr<GraphicsPresenter> presenter_;
  GraphicsKind presenter_kind_ = GraphicsKind::automatic;  // automatic: none chosen yet
  ProbeReplies said_;  // what the terminal had said when last looked at
  // What removes the picture of a presenter that has been replaced, and clears what it drew: it
  // goes before the next picture.
  std::string replaced_;
  bool paint_black_ = true;  // the screen has been cleared or resized: black before the picture
};

}  // namespace platform
