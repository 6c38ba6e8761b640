#include "platform/linux/terminal/terminal_display.h"

#include <algorithm>

#include "platform/linux/terminal/signals.h"
#include "platform/linux/terminal/terminal_probe.h"
#include "platform/models/terminal/text_view.h"
#include "platform/presenters/block_presenter.h"
#include "platform/presenters/kitty_presenter.h"
#include "platform/presenters/sixel_presenter.h"

namespace platform {
namespace {

constexpr const char kEnterGraphics[] = "\x1b[?1049h\x1b[?25l";  // alternate screen, no cursor
// Blank the alternate screen (images can outlive it), back to the normal one, cursor shown.
constexpr const char kLeaveGraphics[] = "\x1b[0m\x1b[2J\x1b[?1049l\x1b[?25h";
// The terminal's own pen and a visible cursor, for the shell after the program.
constexpr const char kTextRestore[] = "\x1b[0m\x1b[?25h";
// Alt sent as Esc and then the key (xterm's mode 1036; some terminals set the eighth bit instead),
// with the terminal's own setting saved first and put back at the end.
constexpr const char kTakeAltKeys[] = "\x1b[?1036s\x1b[?1036h";
constexpr const char kGiveAltKeysBack[] = "\x1b[?1036r";

// When a terminal tells nothing of its pixels, its cells are taken to be 8 × 16, the PC's own
// text-mode character cell and a common size of terminal fonts.
constexpr int kAssumedCellWidthPx = 8;
constexpr int kAssumedCellHeightPx = 16;

}  // namespace

TerminalDisplay::TerminalDisplay(std::unique_ptr<Terminal> terminal, GraphicsKind graphics,
                                 const TerminalTraits& traits)
    : terminal_(std::move(terminal)),
      graphics_kind_(graphics),
      traits_(traits),
      take_keys_(traits.linux_console ? "" : kTakeAltKeys),
      give_back_(std::string(kTextRestore) + (traits.linux_console ? "" : kGiveAltKeysBack)),
      size_(terminal_->size()),
      text_renderer_(traits) {
  text_cols_ = size_.cols;
  text_rows_ = size_.rows;
  prepare_restore_bytes();
  signals::install(terminal_->fd(), terminal_->saved_modes(), terminal_->raw_modes());
  terminal_->enter_raw_mode();
  send(take_keys_);
}

TerminalDisplay::~TerminalDisplay() {
  if (!shut_down_) {
    send(give_back_);
    terminal_->restore_modes();
    signals::uninstall();
  }
}

void TerminalDisplay::prepare_restore_bytes() {
  std::string bytes;
  if (in_graphics_) {
    if (presenter_) presenter_->leave(bytes);
    bytes += kLeaveGraphics;
  }
  bytes += give_back_;  // last: the pen that leaving the alternate screen brought back is reset
  signals::set_restore_bytes(bytes);
}

// A terminal that tells the colour of its palette's entry 255 has 256 colours, and shows the PC's
// brown as brown rather than as ANSI colour 3, which some palettes make yellow.
void TerminalDisplay::listen(ReplyReader& replies) {
  replies_ = &replies;
  if (!worth_asking_for_256_colors(traits_)) return;
  ProbeQuestions questions;
  questions.palette_256 = true;
  if (!probe_terminal(*terminal_, replies, questions, size_.cols, size_.rows).palette_256) return;
  traits_.colors = ColorMode::palette256;
  text_renderer_ = CellRenderer(traits_);
}

bool TerminalDisplay::same_as_drawn(const TextScreen& screen) {
  const auto cols = static_cast<std::size_t>(screen.cols());
  const std::size_t cells = cols * static_cast<std::size_t>(screen.rows());
  bool same = drawn_cells_.size() == cells;
  if (!same) drawn_cells_.resize(cells);
  for (int r = 0; r < screen.rows(); ++r) {
    TextCell* drawn = &drawn_cells_[static_cast<std::size_t>(r) * cols];
    if (same && std::equal(drawn, drawn + cols, screen.row_cells(r))) continue;
    same = false;
    std::copy(screen.row_cells(r), screen.row_cells(r) + cols, drawn);
  }
  return same;
}

void TerminalDisplay::show_text(TextScreen& screen) {
  out_.clear();
  // Standard error writes to the same terminal past the screen (standard output too, where it
  // is not the console), so the cursor may have moved since last time.
  text_renderer_.forget_cursor();
  if (!same_as_drawn(screen)) {
    view_text_screen(screen, text_grid_);
    text_renderer_.render(text_grid_, size_.cols, size_.rows, out_);
  }
  CursorPlace cursor{std::min(screen.cursor_col(), size_.cols - 1),
                     std::min(screen.cursor_row(), size_.rows - 1)};
  // Left alone when nothing changed: a prompt printed past the screen keeps its cursor.
  if (!out_.empty() || cursor != shown_cursor_)
    text_renderer_.move_cursor(cursor.col, cursor.row, out_);
  shown_cursor_ = cursor;
  out_.append(static_cast<std::size_t>(screen.take_beeps()), '\a');
  if (!out_.empty()) send(out_);
}

void TerminalDisplay::enter_graphics() {
  send(kEnterGraphics);
  in_graphics_ = true;
  if (!presenter_) choose_presenter();
  presenter_->invalidate();
  text_renderer_.forget_cursor_and_pen();
  prepare_restore_bytes();
}

// Chosen once, at the first start of graphics mode. Asked: kitty's query, the sixel geometry, the
// pixel sizes where the kernel does not tell them, then the device attributes. A kitty answer
// before the attributes means kitty graphics, a 4 among them sixel; a terminal that says nothing
// gets blocks. A presenter that is set, on a terminal whose size the kernel tells, waits for
// nothing: what is worth asking is asked, and the answers are taken when they come.
void TerminalDisplay::choose_presenter() {
  if (graphics_kind_ == GraphicsKind::blocks) {
    make_presenter(GraphicsKind::blocks);
    return;
  }
  const bool sizes_known = size_.width_px > 0 && size_.height_px > 0;
  ProbeQuestions questions;
  questions.kitty = graphics_kind_ == GraphicsKind::automatic && !traits_.prints_unknown_strings;
  questions.sixel_geometry = graphics_kind_ != GraphicsKind::kitty;
  questions.pixel_sizes = !sizes_known;
  GraphicsKind kind = graphics_kind_;
  if (replies_ != nullptr && (graphics_kind_ == GraphicsKind::automatic || !sizes_known)) {
    terminal_said_ = probe_terminal(*terminal_, *replies_, questions, size_.cols, size_.rows);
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
    case GraphicsKind::sixel: presenter_ = std::make_unique<SixelPresenter>(); break;
    default: presenter_ = std::make_unique<BlockPresenter>(traits_); break;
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
  if (!presenter_) return;  // there was no memory to make one
  out_.clear();
  // The sixel geometry bounds sixel images only.
  PictureCap cap;
  if (presenter_kind_ == GraphicsKind::sixel)
    cap = PictureCap{terminal_said_.sixel_max_width_px, terminal_said_.sixel_max_height_px};
  presenter_->present(framebuffer, graphics_size(), cap, out_);
  if (!out_.empty()) send(out_);
}

void TerminalDisplay::leave_graphics() {
  out_.clear();
  if (presenter_) presenter_->leave(out_);
  out_ += kLeaveGraphics;
  send(out_);
  in_graphics_ = false;
  // What the text screen shows now depends on the terminal: its own main screen as it was, or,
  // without a second screen (the Linux console, GNU screen as it comes), nothing. Draw it all.
  text_renderer_.invalidate();
  drawn_cells_.clear();
  text_renderer_.forget_cursor_and_pen();
  shown_cursor_ = CursorPlace{};
  prepare_restore_bytes();
}

void TerminalDisplay::woken() { handle_events(signals::take_events()); }

void TerminalDisplay::drawn_over() { forget_what_is_shown(); }

void TerminalDisplay::forget_what_is_shown() {
  text_renderer_.invalidate();
  drawn_cells_.clear();
  text_renderer_.forget_cursor_and_pen();
  if (presenter_) presenter_->invalidate();
}

void TerminalDisplay::handle_events(unsigned events) {
  if (events & signals::kContinued) {
    // Back from a stop: the shell had the terminal. Take its modes and screen again.
    terminal_->enter_raw_mode();
    send(take_keys_);
    if (in_graphics_) send(kEnterGraphics);
  }
  if (events & (signals::kResized | signals::kContinued)) {
    size_ = terminal_->size();
    forget_what_is_shown();
    ask_after_resize();
  }
}

void TerminalDisplay::shutdown(TextScreen& screen) {
  if (shut_down_) return;
  if (in_graphics_) leave_graphics();
  show_text(screen);
  send(give_back_);
  terminal_->restore_modes();
  signals::uninstall();
  shut_down_ = true;
}

}  // namespace platform
