#include "platform/presenters/block_presenter.h"

namespace platform {

void BlockPresenter::draw(const Framebuffer& fb, int cols, int rows, CellGrid& grid) {
  Scaler scaler;
  draw_with(fb, cols, rows, scaler, grid);
}

void BlockPresenter::draw_with(const Framebuffer& fb, int cols, int rows, Scaler& scaler,
                               CellGrid& grid) {
  // A cell is about twice as tall as wide, so its two halves are square pixels.
  const Fit fit = fit_picture(fb.width(), fb.height(), cols, rows * 2);
  const PixelView picture = scaler.scale(fb.view(), fit.width, fit.height);
  const Palette shown = fb.shown_colors();
  // Around the picture the monitor is black.
  auto half = [&](int c, int y) {
    const int px = c - fit.left;
    const int py = y - fit.top;
    if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) return Rgb{};
    return shown[picture.at(px, py) & 0x0F];
  };
  if (grid.cols() != cols || grid.rows() != rows) grid = CellGrid(cols, rows);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const Rgb top = half(c, 2 * r);
      const Rgb bottom = half(c, 2 * r + 1);
      grid.at(c, r) =
          top == bottom ? Cell{U' ', top, top, false} : Cell{U'\u2580', top, bottom, false};
    }
  }
}

void BlockPresenter::present(const Framebuffer& fb, const TerminalSize& size, const PictureCap&,
                             std::string& out) {
  draw_with(fb, size.cols, size.rows, scaler_, grid_);
  renderer_.forget_cursor_and_pen();
  renderer_.render(grid_, size.cols, size.rows, out);
}

}  // namespace platform
