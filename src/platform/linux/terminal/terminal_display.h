// The PC's screen on a real terminal. Text mode is the terminal's normal screen, graphics mode its
// alternate screen. The text is drawn by TerminalText, the pictures by TerminalPictures, and what
// gives the terminal back is TerminalGiveBack's.
#pragma once

#include <memory>
#include <string>

#include "platform/linux/terminal/terminal.h"
#include "platform/linux/terminal/terminal_give_back.h"
#include "platform/linux/terminal/terminal_pictures.h"
#include "platform/linux/terminal/terminal_text.h"
#include "platform/pc/display.h"
#include "platform/pc/settings.h"

namespace platform {

class TerminalDisplay : public Display, public ReplyListener {
 public:
  // The PC's text mode, whatever the terminal's size: shown at its top left, clipped.
  static constexpr int kTextCols = 80;
  static constexpr int kTextRows = 25;

  TerminalDisplay(std::unique_ptr<Terminal> terminal, GraphicsKind graphics,
                  const TerminalTraits& traits);
  ~TerminalDisplay() override;

  int text_cols() const override { return kTextCols; }
  int text_rows() const override { return kTextRows; }
  void listen(ReplyReader& replies) override;
  bool take_reply(const TerminalReply& reply) override;
  void show_text(TextScreen& screen) override;
  void enter_graphics() override;
  void show_graphics(const Framebuffer& framebuffer) override;
  void leave_graphics() override;
  void woken() override;
  void drawn_over() override;
  void shutdown(TextScreen& screen) override;

  // Signal events (signals::Event) have happened: a resize, a continue after a stop.
  void handle_events(unsigned events);

  const GraphicsPresenter* presenter() const { return pictures_.presenter(); }
  // The terminal's size, its pixels filled in from what it said when asked, or guessed.
  TerminalSize graphics_size() const { return pictures_.graphics_size(size_); }

 private:
  void send(const std::string& bytes) { terminal_->write_all(bytes); }
  // What a signal that ends or stops the process writes to give the terminal back, as it is now.
  void prepare_for_signals();

  std::unique_ptr<Terminal> terminal_;
  ReplyReader* replies_ = nullptr;  // where the terminal's answers are read: the keyboard
  TerminalTraits traits_;
  TerminalGiveBack give_back_;
  TerminalSize size_;  // read at start and again at every resize
  TerminalText text_;
  TerminalPictures pictures_;
  bool in_graphics_ = false;
  bool shut_down_ = false;
  std::string out_;
};

}  // namespace platform
