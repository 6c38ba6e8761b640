// The PC's screen on a real terminal. Text mode is the terminal's normal screen, graphics mode its
// alternate screen. The text is drawn by TerminalText, the pictures by TerminalPictures, what is
// asked of the terminal is TerminalQuestions', and what gives the terminal back is
// TerminalGiveBack's.
#pragma once

#include <memory>
#include <string>

#include "platform/linux/terminal/terminal.h"
#include "platform/linux/terminal/terminal_give_back.h"
#include "platform/linux/terminal/terminal_pictures.h"
#include "platform/linux/terminal/terminal_probe.h"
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
  // The colours text and half blocks are drawn in now.
  ColorMode colors() const { return traits_.colors; }

 private:
  void send(const std::string& bytes) { terminal_->write_all(bytes); }
  // What a signal that ends or stops the process writes to give the terminal back, as it is now.
  void prepare_for_signals();
  // Waits, at most `wait_ms`, for the answers still due. A signal does not end the wait: it is
  // handled, and the wait goes on.
  void wait_for_answers(int wait_ms);
  // Brings the screen in line with what the terminal has said: true when it is to be shown again.
  bool follow_answers();

  std::unique_ptr<Terminal> terminal_;
  TerminalTraits traits_;
  TerminalGiveBack give_back_;
  TerminalSize size_;  // read at start and again at every resize
  TerminalText text_;
  TerminalPictures pictures_;
  TerminalQuestions questions_;
  InputForm input_form_;  // as the keyboard was last told
  // What the terminal had said, when last followed, of what was written to ask it.
  Utf8Shown utf8_said_ = Utf8Shown::unknown;
  bool printed_said_ = false;
  bool in_graphics_ = false;
  bool shut_down_ = false;
  std::string out_;
};

}  // namespace platform
