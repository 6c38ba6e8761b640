// The PC's screen on a real terminal. Text mode is the terminal's normal screen, graphics mode its
// alternate screen.
#pragma once

#include <memory>
#include <string>

#include "platform/linux/terminal/terminal.h"
#include "platform/models/terminal/cell_renderer.h"
#include "platform/models/terminal/probe_replies.h"
#include "platform/pc/display.h"
#include "platform/pc/settings.h"
#include "platform/presenters/graphics_presenter.h"

namespace platform {

class TerminalDisplay : public Display, public ReplyListener {
 public:
  TerminalDisplay(std::unique_ptr<Terminal> terminal, GraphicsKind graphics,
                  const TerminalTraits& traits);
  ~TerminalDisplay() override;

  int text_cols() const override { return text_cols_; }
  int text_rows() const override { return text_rows_; }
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

  const GraphicsPresenter* presenter() const { return presenter_.get(); }
  // The terminal's size, its pixels filled in from what it said when asked, or guessed.
  TerminalSize graphics_size() const;

 private:
  struct CursorPlace {
    int col = -1;
    int row = -1;
    bool operator==(const CursorPlace&) const = default;
  };

  void choose_presenter();
  void make_presenter(GraphicsKind kind);
  // Everything is drawn again at the next look.
  void forget_what_is_shown();
  // Asks again, without waiting, what a resize may have changed.
  void ask_after_resize();
  void send(const std::string& bytes) { terminal_->write_all(bytes); }
  // Whether the text screen holds exactly what was drawn last; if not, it is noted as drawn now.
  bool same_as_drawn(const TextScreen& screen);
  // What a signal that ends or stops the process writes to give the terminal back, as it is now.
  void prepare_restore_bytes();

  std::unique_ptr<Terminal> terminal_;
  ReplyReader* replies_ = nullptr;  // where the terminal's answers are read: the keyboard
  GraphicsKind graphics_kind_;
  TerminalTraits traits_;
  std::string take_keys_;  // asks for the keys the way the keyboard decodes them
  std::string give_back_;  // the terminal's own cursor, pen and keys again
  int text_cols_;
  int text_rows_;
  TerminalSize size_;  // read at start and again at every resize
  CellRenderer text_renderer_;
  CellGrid text_grid_;  // the text screen as terminal cells, kept to spare an allocation a pass
  // The PC's cells as they were last drawn: a key wait that finds them unchanged (every pass of
  // the menu) neither converts nor compares the screen again. Empty: draw it.
  std::vector<TextCell> drawn_cells_;
  CursorPlace shown_cursor_;
  std::unique_ptr<GraphicsPresenter> presenter_;
  GraphicsKind presenter_kind_ = GraphicsKind::automatic;  // automatic: none chosen yet
  ProbeReplies terminal_said_;  // what the terminal has said of itself, when asked and since
  bool in_graphics_ = false;
  bool shut_down_ = false;
  std::string out_;
};

}  // namespace platform
