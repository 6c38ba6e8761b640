#include "platform/linux/terminal/terminal_pictures.h"

#include "platform/linux/terminal/terminal_probe.h"
#include "platform/presenters/block_presenter.h"
#include "platform/presenters/kitty_presenter.h"
#include "platform/presenters/sixel_presenter.h"

namespace platform {
namespace {

// When a terminal tells nothing of its pixels, its cells are taken to be 8 × 16, the PC's own
// text-mode character cell and a common size of terminal fonts.
constexpr int kAssumedCellWidthPx = 8;
constexpr int kAssumedCellHeightPx = 16;

}  // namespace

// Asked: kitty's query, the sixel geometry, the pixel sizes where the kernel does not tell them,
// then the device attributes. A kitty answer before the attributes means kitty graphics, a 4
// among them sixel; a terminal that says nothing gets blocks. A presenter that is set, on a
// terminal whose size the kernel tells, waits for nothing: what is worth asking is asked, and the
// answers are taken when they come.
void TerminalPictures::choose(Terminal& terminal, ReplyReader* replies, const TerminalSize& size) {
  if (setting_ == GraphicsKind::blocks) {
    make_presenter(GraphicsKind::blocks);
    return;
  }
  const bool sizes_known = size.width_px > 0 && size.height_px > 0;
  ProbeQuestions questions;
  questions.kitty = setting_ == GraphicsKind::automatic && !traits_.prints_unknown_strings;
  questions.sixel_geometry = setting_ != GraphicsKind::kitty;
  questions.pixel_sizes = !sizes_known;
  GraphicsKind kind = setting_;
  if (replies != nullptr && (setting_ == GraphicsKind::automatic || !sizes_known)) {
    terminal_said_ = probe_terminal(terminal, *replies, questions, size.cols, size.rows);
    if (kind == GraphicsKind::automatic)
      kind = terminal_said_.kitty_graphics ? GraphicsKind::kitty
             : terminal_said_.sixel        ? GraphicsKind::sixel
                                           : GraphicsKind::blocks;
  } else {
    ask_terminal(terminal, questions);
  }
  make_presenter(kind);
}

void TerminalPictures::make_presenter(GraphicsKind kind) {
  switch (kind) {
    case GraphicsKind::kitty: presenter_ = std::make_unique<KittyPresenter>(); break;
    case GraphicsKind::sixel: presenter_ = std::make_unique<SixelPresenter>(); break;
    default: presenter_ = std::make_unique<BlockPresenter>(traits_); break;
  }
  presenter_kind_ = kind;
}

// A late answer changes the sizes; the presenter stays the one chosen.
bool TerminalPictures::take_reply(const TerminalReply& reply, const TerminalSize& size) {
  const ProbeReplies before = terminal_said_;
  if (!terminal_said_.take(reply, size.cols, size.rows)) return false;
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
  return true;
}

// The kernel tells the pixels of some terminals, the others are asked again, and answer when they
// answer.
void TerminalPictures::ask_after_resize(Terminal& terminal, const TerminalSize& size) {
  if (!presenter_ || (size.width_px > 0 && size.height_px > 0)) return;
  if (terminal_said_.cell_width() == 0) return;  // it never said: it will not now
  ProbeQuestions questions;
  questions.pixel_sizes = true;
  ask_terminal(terminal, questions);
}

TerminalSize TerminalPictures::graphics_size(const TerminalSize& size) const {
  TerminalSize with_pixels = size;
  if (with_pixels.width_px == 0 || with_pixels.height_px == 0) {
    const int cell_w = terminal_said_.cell_width();
    const int cell_h = terminal_said_.cell_height();
    with_pixels.width_px = size.cols * (cell_w > 0 ? cell_w : kAssumedCellWidthPx);
    with_pixels.height_px = size.rows * (cell_h > 0 ? cell_h : kAssumedCellHeightPx);
  }
  return with_pixels;
}

void TerminalPictures::present(const Framebuffer& framebuffer, const TerminalSize& size,
                               std::string& out) {
  if (!presenter_) return;  // there was no memory to make one
  // The sixel geometry bounds sixel images only.
  PictureCap cap;
  if (presenter_kind_ == GraphicsKind::sixel)
    cap = PictureCap{terminal_said_.sixel_max_width_px, terminal_said_.sixel_max_height_px};
  presenter_->present(framebuffer, graphics_size(size), cap, out);
}

void TerminalPictures::invalidate() {
  if (presenter_) presenter_->invalidate();
}

void TerminalPictures::leave(std::string& out) {
  if (presenter_) presenter_->leave(out);
}

}  // namespace platform
