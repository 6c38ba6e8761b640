/*
 * Keeps the monitor's current picture and a copy of the one a surface last took, and turns the
 * difference between them into what to draw. show_text and show_graphics replace the picture,
 * advance_to refreshes its blinking cells, and take_redraw compares it with the copy. The text
 * cells are kept between calls, so blinking needs no access to the screen they came from.
 */
#include "platform/models/video/vga_monitor.h"

#include <algorithm>

namespace platform {

void VgaMonitor::show_text(const TextScreen& screen, std::int64_t now_ms) {
  const TextCell* cells = screen.row_cells(0);
  const auto count =
      static_cast<std::size_t>(screen.cols()) * static_cast<std::size_t>(screen.rows());
  // Rows need no test of their own: with equal columns, an equal cell count means equal rows.
  // After graphics in_text_mode_ is false, so even unchanged text is drawn again.
  if (in_text_mode_ && text_cols_ == screen.cols() && cursor_col_ == screen.cursor_col() &&
      cursor_row_ == screen.cursor_row() &&
      std::equal(cells, cells + count, text_cells_.begin(), text_cells_.end()))
    return;
  text_cells_.assign(cells, cells + count);
  text_cols_ = screen.cols();
  text_rows_ = screen.rows();
  cursor_col_ = screen.cursor_col();
  cursor_row_ = screen.cursor_row();
  // text_view reads the members, so they are all stored before this.
  draw_text_mode(text_view(), now_ms, picture_);
  in_text_mode_ = true;
  next_blink_ms_ = vga::next_blink_change_ms(now_ms);
  picture_changed_ = true;
}

void VgaMonitor::show_graphics(const Framebuffer& framebuffer) {
  in_text_mode_ = false;
  draw_graphics_mode(framebuffer, picture_);
  picture_changed_ = true;
}

bool VgaMonitor::advance_to(std::int64_t now_ms) {
  if (!in_text_mode_ || now_ms < next_blink_ms_) return false;
  // The text as it stands, only its blinking cells drawn again.
  draw_blinking_cells(text_view(), now_ms, picture_);
  next_blink_ms_ = vga::next_blink_change_ms(now_ms);
  picture_changed_ = true;
  return true;
}

Redraw VgaMonitor::take_redraw(PictureSize surface) {
  if (picture_.pixels.empty() || surface.width_px <= 0 || surface.height_px <= 0) return {};
  Redraw redraw;
  redraw.place = fit_picture(shown_size(picture_.width_px, picture_.height_px), surface.width_px,
                             surface.height_px);
  // surface_lost zeroes surface_, which cannot equal a size that passed the check above, so the
  // whole surface is drawn.
  const bool same_frame = surface == surface_ && drawn_.width_px == picture_.width_px &&
                          drawn_.height_px == picture_.height_px;
  if (same_frame) {
    if (!picture_changed_) return redraw;
    redraw.source = changed_rect(drawn_, picture_);
    redraw.dest = scaled_rect(picture_, redraw.place, redraw.source);
  } else {
    // A picture of another size, or a new surface: what stood around the picture goes too.
    redraw.whole_surface = true;
    redraw.source = {0, 0, picture_.width_px, picture_.height_px};
    redraw.dest = {0, 0, surface.width_px, surface.height_px};
  }
  // Later calls compare with this copy, so a Redraw the caller drops leaves old pixels standing.
  drawn_ = picture_;
  picture_changed_ = false;
  surface_ = surface;
  return redraw;
}

TextModeView VgaMonitor::text_view() const {
  return {text_cols_, text_rows_, text_cells_.data(), cursor_col_, cursor_row_};
}

}  // namespace platform
