#include "platform/terminal_display.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/block_presenter.h"
#include "platform/kitty_presenter.h"
#include "platform/signals.h"
#include "platform/sixel_presenter.h"
#include "platform/terminal_probe.h"
#include "platform/text_view.h"

namespace platform {
namespace {

constexpr const char kEnterGraphics[] = "\x1b[?1049h\x1b[?25l";  // alternate screen, no cursor
// Blank the alternate screen (images can outlive it), back to the normal one, cursor shown.
constexpr const char kLeaveGraphics[] = "\x1b[0m\x1b[2J\x1b[?1049l\x1b[?25h";
constexpr const char kTextRestore[] = "\x1b[0m\x1b[?25h";

// When a terminal tells nothing of its pixels, its cells are taken to be 8 × 16, the PC's own
// text-mode character cell and a common size of terminal fonts.
constexpr int kAssumedCellWidthPx = 8;
constexpr int kAssumedCellHeightPx = 16;

// The Linux console and rxvt print the strings they do not understand, kitty's query among them.
bool understands_kitty_query() {
  const char* term = std::getenv("TERM");
  if (term == nullptr) return true;
  const std::string_view name(term);
  return name != "linux" && !name.starts_with("rxvt");
}

}  // namespace

TerminalDisplay::TerminalDisplay(std::unique_ptr<Terminal> terminal, GraphicsKind graphics,
                                 ColorMode colors)
    : terminal_(std::move(terminal)),
      graphics_kind_(graphics),
      colors_(colors),
      size_(terminal_->size()),
      text_renderer_(colors) {
  text_cols_ = size_.cols;
  text_rows_ = size_.rows;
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
  const TerminalSize& size = size_;
  const std::size_t cols = static_cast<std::size_t>(screen.cols());
  if (text_grid_.cols() != screen.cols() || text_grid_.rows() != screen.rows()) {
    text_grid_ = CellGrid(screen.cols(), screen.rows());
    rendered_cells_.assign(cols * static_cast<std::size_t>(screen.rows()), TextCell{});
    render_all_text_ = true;
  }
  rows_changed_.assign(static_cast<std::size_t>(screen.rows()), false);
  bool any_changed = render_all_text_;
  for (int r = 0; r < screen.rows(); ++r) {
    TextCell* rendered = &rendered_cells_[static_cast<std::size_t>(r) * cols];
    if (!render_all_text_ &&
        std::memcmp(rendered, screen.row_cells(r), cols * sizeof(TextCell)) == 0)
      continue;
    std::copy(screen.row_cells(r), screen.row_cells(r) + cols, rendered);
    view_text_row(screen, r, text_grid_);
    rows_changed_[static_cast<std::size_t>(r)] = true;
    any_changed = true;
  }
  render_all_text_ = false;
  // Standard output writes to the same terminal, so the cursor may have moved since last time.
  text_renderer_.forget_cursor();
  if (any_changed) text_renderer_.render(text_grid_, size.cols, size.rows, out_, &rows_changed_);
  CursorPlace cursor{std::min(screen.cursor_col(), size.cols - 1),
                     std::min(screen.cursor_row(), size.rows - 1)};
  // Left alone when nothing changed: a prompt printed on standard output keeps its cursor.
  if (!out_.empty() || cursor != shown_cursor_)
    text_renderer_.move_cursor(cursor.col, cursor.row, out_);
  shown_cursor_ = cursor;
  out_.append(static_cast<std::size_t>(screen.take_beeps()), '\a');
  if (!out_.empty()) send(out_);
}

void TerminalDisplay::enter_graphics(ReplyReader& replies) {
  send(kEnterGraphics);
  in_graphics_ = true;
  if (!presenter_) choose_presenter(replies);
  presenter_->invalidate();
  text_renderer_.forget_cursor_and_pen();
  std::string restore;
  presenter_->leave(restore);
  restore += kLeaveGraphics;
  signals::set_restore_bytes(restore);
}

// Chosen once, at the first start of graphics mode. Asked: kitty's query, the sixel geometry, the
// pixel sizes where the kernel does not tell them, then the device attributes. A kitty answer
// before the attributes means kitty graphics, a 4 among them sixel; a terminal that says nothing
// gets blocks. A presenter that is set, on a terminal whose size the kernel tells, waits for
// nothing: what is worth asking is asked, and the answers are taken when they come.
void TerminalDisplay::choose_presenter(ReplyReader& replies) {
  if (graphics_kind_ == GraphicsKind::blocks) {
    make_presenter(GraphicsKind::blocks);
    return;
  }
  const bool sizes_known = size_.width_px > 0 && size_.height_px > 0;
  ProbeQuestions questions;
  questions.kitty = graphics_kind_ == GraphicsKind::automatic && understands_kitty_query();
  questions.sixel_geometry = graphics_kind_ != GraphicsKind::kitty;
  questions.pixel_sizes = !sizes_known;
  GraphicsKind kind = graphics_kind_;
  if (graphics_kind_ == GraphicsKind::automatic || !sizes_known) {
    terminal_said_ = probe_terminal(*terminal_, replies, questions, size_.cols, size_.rows);
    if (kind == GraphicsKind::automatic)
      kind = terminal_said_.kitty_graphics ? GraphicsKind::kitty
             : terminal_said_.sixel        ? GraphicsKind::sixel
                                           : GraphicsKind::blocks;
  } else {
    ask_terminal(*terminal_, questions);
  }
  make_presenter(kind);
  // Whatever a terminal printed of queries it did not understand goes with the next frame.
  send("\x1b[2J");
}

void TerminalDisplay::make_presenter(GraphicsKind kind) {
  switch (kind) {
    case GraphicsKind::kitty: presenter_ = std::make_unique<KittyPresenter>(); break;
    case GraphicsKind::sixel:
      presenter_ = std::make_unique<SixelPresenter>(terminal_said_.sixel_max_width_px,
                                                    terminal_said_.sixel_max_height_px);
      break;
    default: presenter_ = std::make_unique<BlockPresenter>(colors_); break;
  }
  presenter_kind_ = kind;
}

// A late answer, or one to a question asked again, changes the sizes; the presenter stays the one
// chosen.
bool TerminalDisplay::take_reply(const TerminalReply& reply) {
  const ProbeReplies before = terminal_said_;
  if (!terminal_said_.take(reply, size_.cols, size_.rows)) return false;
  const bool geometry_changed = terminal_said_.sixel_max_width_px != before.sixel_max_width_px ||
                                terminal_said_.sixel_max_height_px != before.sixel_max_height_px;
  const bool cell_changed = terminal_said_.cell_width() != before.cell_width() ||
                            terminal_said_.cell_height() != before.cell_height();
  if (!presenter_ || (!geometry_changed && !cell_changed)) return false;
  if (geometry_changed && presenter_kind_ == GraphicsKind::sixel) {
    make_presenter(GraphicsKind::sixel);
  } else {
    presenter_->invalidate();
  }
  return in_graphics_;
}

// The cell may have changed with the window (a new font size); the kernel tells the pixels of
// some terminals, the others are asked again, and answer when they answer.
void TerminalDisplay::ask_after_resize() {
  if (!presenter_ || (size_.width_px > 0 && size_.height_px > 0)) return;
  if (terminal_said_.cell_width() == 0) return;  // it never said: it will not now
  ProbeQuestions questions;
  questions.pixel_sizes = true;
  ask_terminal(*terminal_, questions);
}

TerminalSize TerminalDisplay::graphics_size() const {
  TerminalSize size = size_;
  if (size.width_px == 0 || size.height_px == 0) {
    const int cell_w = terminal_said_.cell_width();
    const int cell_h = terminal_said_.cell_height();
    size.width_px = size.cols * (cell_w > 0 ? cell_w : kAssumedCellWidthPx);
    size.height_px = size.rows * (cell_h > 0 ? cell_h : kAssumedCellHeightPx);
  }
  return size;
}

void TerminalDisplay::show_graphics(const Framebuffer& framebuffer) {
  out_.clear();
  presenter_->present(framebuffer, graphics_size(), out_);
  if (!out_.empty()) send(out_);
}

void TerminalDisplay::leave_graphics() {
  out_.clear();
  presenter_->leave(out_);
  out_ += kLeaveGraphics;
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
    size_ = terminal_->size();
    render_all_text_ = true;
    text_renderer_.invalidate();
    text_renderer_.forget_cursor_and_pen();
    if (presenter_) presenter_->invalidate();
    ask_after_resize();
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
