#include "platform/presenters/block_presenter.h"

#include <algorithm>
#include <cstdint>

namespace platform {

void BlockPresenter::draw(const Framebuffer& fb, const Layout& layout, CellGrid& grid) {
  Scaler scaler;
  draw_with(fb, layout, scaler, grid);
}

void BlockPresenter::draw_with(const Framebuffer& fb, const Layout& layout, Scaler& scaler,
                               CellGrid& grid) {
  const int cols = layout.cols;
  const int rows = layout.rows;
  const int units_a_cell = layout.half_blocks ? 2 : 1;
  // A unit of the picture (half a cell, or a cell) is cell_w wide and cell_h / units tall, seldom
  // square. To keep its shape on the screen, a picture of W × H pixels takes W' × H' units with
  // W' / H' = (W · cell_h) / (H · units · cell_w): the room of units is fitted with a picture of
  // that shape. Square units (on cells of 8 × 16 two half blocks are two square pixels) take
  // the picture as it is: enlarged by a whole factor, or reduced.
  const std::int64_t cell_w = std::max(layout.cell.width_px, 1);
  const std::int64_t cell_h = std::max(layout.cell.height_px, 1);
  const std::int64_t units = units_a_cell;
  const bool square = cell_h == units * cell_w;
  const Fit fit = square ? fit_picture(fb.width(), fb.height(), cols, rows * units_a_cell)
                         : fit_picture(static_cast<int>(fb.width() * cell_h),
                                       static_cast<int>(fb.height() * units * cell_w), cols,
                                       rows * units_a_cell);
  const PixelView picture = scaler.scale(fb.view(), fit.width, fit.height);
  const Palette shown = fb.shown_colors();
  // Around the picture the monitor is black.
  auto unit = [&](int c, int y) {
    const int px = c - fit.left;
    const int py = y - fit.top;
    if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) return Rgb{};
    return shown[picture.at(px, py) & 0x0F];
  };
  if (grid.cols() != cols || grid.rows() != rows) grid = CellGrid(cols, rows);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      if (!layout.half_blocks) {
        const Rgb color = unit(c, r);
        grid.at(c, r) = Cell{U' ', color, color, false};
        continue;
      }
      const Rgb top = unit(c, 2 * r);
      const Rgb bottom = unit(c, 2 * r + 1);
      grid.at(c, r) =
          top == bottom ? Cell{U' ', top, top, false} : Cell{U'\u2580', top, bottom, false};
    }
  }
}

void BlockPresenter::present(const Framebuffer& fb, const TerminalSize& size, const PictureCap&,
                             std::string& out) {
  Layout layout{size.cols, size.rows};
  layout.half_blocks = half_blocks_;
  if (size.width_px > 0 && size.height_px > 0) layout.cell = cell_size(size);
  draw_with(fb, layout, scaler_, grid_);
  renderer_.forget_cursor_and_pen();
  renderer_.render(grid_, size.cols, size.rows, out);
}

void BlockPresenter::leave(std::string&) {
  renderer_ = CellRenderer(traits_, kSurroundings);
  grid_ = CellGrid();
  scaler_ = Scaler();
}

}  // namespace platform
