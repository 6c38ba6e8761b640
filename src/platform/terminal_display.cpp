#include "platform/terminal_display.h"

#include <algorithm>

#include "platform/block_presenter.h"
#include "platform/signals.h"
#include "platform/text_view.h"

namespace platform {
namespace {

constexpr const char kShowCursor[] = "\x1b[?25h";
constexpr const char kEnterGraphics[] = "\x1b[?1049h\x1b[?25l";  // alternate screen, no cursor
constexpr const char kTextRestore[] = "\x1b[0m\x1b[?25h";

}  // namespace

TerminalDisplay::TerminalDisplay(std::unique_ptr<Terminal> terminal, GraphicsKind graphics,
                                 ColorMode colors)
    : terminal_(std::move(terminal)),
      graphics_kind_(graphics),
      colors_(colors),
      text_renderer_(colors) {
  TerminalSize size = terminal_->size();
  text_cols_ = size.cols;
  text_rows_ = size.rows;
  signals::set_restore_bytes(kTextRestore);
  signals::install(terminal_->fd(), terminal_->saved_modes(), terminal_->raw_modes());
  terminal_->enter_raw_mode();
}

TerminalDisplay::~TerminalDisplay() {
  if (!shut_down_) {
    terminal_->restore_modes();
    signals::uninstall();
  }
}

void TerminalDisplay::show_text(TextScreen& screen) {
  out_.clear();
  TerminalSize size = terminal_->size();
  view_text_screen(screen, text_grid_);
  // Standard output writes to the same terminal, so the cursor may have moved since last time.
  text_renderer_.forget_cursor();
  text_renderer_.render(text_grid_, size.cols, size.rows, out_);
  CursorPlace cursor{std::min(screen.cursor_col(), size.cols - 1),
                     std::min(screen.cursor_row(), size.rows - 1)};
  // Left alone when nothing changed: a prompt printed on standard output keeps its cursor.
  if (!out_.empty() || cursor != shown_cursor_) text_renderer_.move_cursor(cursor.col, cursor.row, out_);
  shown_cursor_ = cursor;
  out_.append(static_cast<std::size_t>(screen.take_beeps()), '\a');
  if (!out_.empty()) send(out_);
}

std::vector<std::uint8_t> TerminalDisplay::enter_graphics() {
  send(kEnterGraphics);
  in_graphics_ = true;
  std::vector<std::uint8_t> typed;
  if (!presenter_) typed = choose_presenter();
  presenter_->invalidate();
  text_renderer_.forget_cursor_and_pen();
  std::string restore;
  presenter_->leave(restore);
  restore += "\x1b[0m\x1b[2J\x1b[?1049l\x1b[?25h";
  signals::set_restore_bytes(restore);
  return typed;
}

std::vector<std::uint8_t> TerminalDisplay::choose_presenter() {
  presenter_ = std::make_unique<BlockPresenter>(colors_);
  return {};
}

void TerminalDisplay::show_graphics(const Framebuffer& framebuffer) {
  out_.clear();
  presenter_->present(framebuffer, terminal_->size(), out_);
  if (!out_.empty()) send(out_);
}

void TerminalDisplay::leave_graphics() {
  out_.clear();
  presenter_->leave(out_);
  out_ += "\x1b[0m\x1b[2J\x1b[?1049l";
  out_ += kShowCursor;
  send(out_);
  in_graphics_ = false;
  text_renderer_.forget_cursor_and_pen();
  shown_cursor_ = CursorPlace{};
  signals::set_restore_bytes(kTextRestore);
}

void TerminalDisplay::handle_events(unsigned events) {
  if (events & signals::kContinued) {
    // Back from a stop: the shell had the terminal. Take its modes and screen again.
    terminal_->enter_raw_mode();
    if (in_graphics_) send(kEnterGraphics);
  }
  if (events & (signals::kResized | signals::kContinued)) {
    text_renderer_.invalidate();
    text_renderer_.forget_cursor_and_pen();
    if (presenter_) presenter_->invalidate();
  }
}

void TerminalDisplay::shutdown(TextScreen& screen) {
  if (shut_down_) return;
  if (in_graphics_) leave_graphics();
  show_text(screen);
  send(kTextRestore);
  terminal_->restore_modes();
  signals::uninstall();
  shut_down_ = true;
}

}  // namespace platform
