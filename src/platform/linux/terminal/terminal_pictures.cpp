#include "platform/linux/terminal/terminal_pictures.h"

#include "platform/models/terminal/sgr.h"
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

void TerminalPictures::use_traits(const TerminalTraits& traits) {
  traits_ = traits;
  if (presenter_kind_ == GraphicsKind::blocks) make_presenter(GraphicsKind::blocks);
}

// A kitty answer means kitty graphics, a 4 among the device attributes sixel; a terminal that
// says neither gets blocks.
GraphicsKind TerminalPictures::kind_for(const ProbeReplies& said) const {
  if (setting_ != GraphicsKind::automatic) return setting_;
  return said.kitty_graphics ? GraphicsKind::kitty
         : said.sixel        ? GraphicsKind::sixel
                             : GraphicsKind::blocks;
}

void TerminalPictures::choose(const ProbeReplies& said) {
  said_ = said;
  make_presenter(kind_for(said));
}

void TerminalPictures::make_presenter(GraphicsKind kind) {
  paint_black_ = true;
  switch (kind) {
    case GraphicsKind::kitty: presenter_ = std::make_unique<KittyPresenter>(); break;
    case GraphicsKind::sixel: presenter_ = std::make_unique<SixelPresenter>(); break;
    default: presenter_ = std::make_unique<BlockPresenter>(traits_); break;
  }
  presenter_kind_ = kind;
}

bool TerminalPictures::follow(const ProbeReplies& said) {
  const ProbeReplies before = said_;
  said_ = said;
  if (!presenter_) return false;
  const GraphicsKind kind = kind_for(said);
  if (kind != presenter_kind_) {
    // An answer that came after the first picture: the kind it says from now on, on a screen
    // cleared of the other kind's picture.
    presenter_->leave(replaced_);
    replaced_ += "\x1b[2J";
    make_presenter(kind);
    return true;
  }
  const bool geometry_changed = said.sixel_max_width_px != before.sixel_max_width_px ||
                                said.sixel_max_height_px != before.sixel_max_height_px;
  const bool cell_changed =
      said.cell_width() != before.cell_width() || said.cell_height() != before.cell_height();
  if (!geometry_changed && !cell_changed) return false;
  presenter_->invalidate();
  return true;
}

TerminalSize TerminalPictures::graphics_size(const TerminalSize& size) const {
  TerminalSize with_pixels = size;
  if (with_pixels.width_px == 0 || with_pixels.height_px == 0) {
    const int cell_w = said_.cell_width();
    const int cell_h = said_.cell_height();
    with_pixels.width_px = size.cols * (cell_w > 0 ? cell_w : kAssumedCellWidthPx);
    with_pixels.height_px = size.rows * (cell_h > 0 ? cell_h : kAssumedCellHeightPx);
  }
  return with_pixels;
}

void TerminalPictures::present(const Framebuffer& framebuffer, const TerminalSize& size,
                               std::string& out) {
  if (!presenter_) return;  // there was no memory to make one
  out += replaced_;
  replaced_.clear();
  // The whole picture again (a resize, a continue): the cursor hidden again too, which Eterm
  // shows after a resize. Half blocks paint every cell themselves.
  if (paint_black_) out += "\x1b[?25l";
  if (paint_black_ && presenter_kind_ != GraphicsKind::blocks) paint_black(size, out);
  paint_black_ = false;
  // The sixel geometry bounds sixel images only.
  PictureCap cap;
  if (presenter_kind_ == GraphicsKind::sixel)
    cap = PictureCap{said_.sixel_max_width_px, said_.sixel_max_height_px};
  presenter_->present(framebuffer, graphics_size(size), cap, out);
}

void TerminalPictures::invalidate() {
  paint_black_ = true;
  if (presenter_) presenter_->invalidate();
}

void TerminalPictures::paint_black(const TerminalSize& size, std::string& out) const {
  append_pen_change(out, traits_.colors, nullptr, Pen{});
  if (traits_.background_color_erase) {
    out += "\x1b[H\x1b[2J";
    return;
  }
  // The erase would paint in the terminal's own colours: blanks, row by row.
  for (int r = 0; r < size.rows; ++r) {
    out += "\x1b[" + std::to_string(r + 1) + "H";
    out.append(static_cast<std::size_t>(size.cols), ' ');
  }
}

void TerminalPictures::leave(std::string& out) {
  out += replaced_;
  replaced_.clear();
  if (presenter_) presenter_->leave(out);
}

void TerminalPictures::removal_for_signals(std::string& out) {
  out += replaced_;
  if (presenter_) presenter_->leave(out);
}

}  // namespace platform
