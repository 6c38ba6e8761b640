#include "platform/block_presenter.h"

#include "platform/scaling.h"

namespace platform {

void BlockPresenter::draw(const Framebuffer& fb, int cols, int rows, CellGrid& grid) {
  // A cell is about twice as tall as wide, so its two halves are square pixels.
  Fit fit = fit_picture(fb.width(), fb.height(), cols, rows * 2);
  fit.up = 1;  // a cell is the smallest thing blocks can show; no point in enlarging
  IndexImage image = scale_picture(fb, fit);
  Palette shown = fb.shown_colors();
  // Around the picture the monitor is black.
  grid = CellGrid(cols, rows, Cell{U' ', Rgb{}, Rgb{}, false});
  for (int r = 0; r < rows && 2 * r < image.height; ++r) {
    for (int c = 0; c < cols && c < image.width; ++c) {
      const Rgb& top = shown[image.at(c, 2 * r)];
      const Rgb& bottom = 2 * r + 1 < image.height ? shown[image.at(c, 2 * r + 1)] : Rgb{};
      grid.at(c, r) =
          top == bottom ? Cell{U' ', top, top, false} : Cell{U'\u2580', top, bottom, false};
    }
  }
}

void BlockPresenter::present(const Framebuffer& fb, const TerminalSize& size, std::string& out) {
  draw(fb, size.cols, size.rows, grid_);
  renderer_.forget_cursor_and_pen();
  renderer_.render(grid_, size.cols, size.rows, out);
}

}  // namespace platform
