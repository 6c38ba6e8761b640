/*
 * Chooses one whole-number factor for both directions, which keeps the picture's proportions, then
 * builds the resized image row by row: each block of source pixels is reduced to one pixel, which
 * is then repeated. The two steps are always run, with a factor of 1 leaving the size alone.
 */
#include "platform/scaling.h"

#include <algorithm>

namespace platform {
namespace {

// Rounds up for positive values, so a partial block at the edge still gets a pixel.
int ceil_div(int a, int b) { return (a + b - 1) / b; }

}  // namespace

Fit fit_picture(int width, int height, int room_width, int room_height) {
  room_width = std::max(room_width, 1);
  room_height = std::max(room_height, 1);
  // The tighter direction decides: 640 by 350 in 1300 by 800 is enlarged 2 times, while in 500 by
  // 400 it is reduced 2 times, to 320 by 175.
  if (width <= room_width && height <= room_height)
    return Fit{std::max(1, std::min(room_width / width, room_height / height)), 1};
  return Fit{1, std::max(ceil_div(width, room_width), ceil_div(height, room_height))};
}

IndexImage scale_picture(const Framebuffer& fb, const Fit& fit) {
  const int down = fit.down;
  const int up = fit.up;
  const int reduced_w = ceil_div(fb.width(), down);
  const int reduced_h = ceil_div(fb.height(), down);
  IndexImage image;
  image.width = reduced_w * up;
  image.height = reduced_h * up;
  image.pixels.resize(static_cast<std::size_t>(image.width) *
                      static_cast<std::size_t>(image.height));

  std::vector<std::uint8_t> row(static_cast<std::size_t>(reduced_w));
  for (int ry = 0; ry < reduced_h; ++ry) {
    std::fill(row.begin(), row.end(), 0);
    const int y_end = std::min(fb.height(), (ry + 1) * down);
    for (int y = ry * down; y < y_end; ++y) {
      const std::uint8_t* src = fb.pixels() + static_cast<std::size_t>(y) * fb.width();
      for (int rx = 0; rx < reduced_w; ++rx) {
        // Zero means nothing found yet; once set, the pixel is kept, so upper source rows win over
        // lower ones.
        if (row[static_cast<std::size_t>(rx)] != 0) continue;
        const int x_end = std::min(fb.width(), (rx + 1) * down);
        for (int x = rx * down; x < x_end; ++x) {
          if (src[x] != 0) {
            row[static_cast<std::size_t>(rx)] = src[x];
            break;
          }
        }
      }
    }
    // Enlarging repeats each reduced pixel `up` times across and each row `up` times down.
    std::uint8_t* first = image.pixels.data() + static_cast<std::size_t>(ry) * up * image.width;
    for (int rx = 0; rx < reduced_w; ++rx)
      std::fill_n(first + static_cast<std::size_t>(rx) * up, up, row[static_cast<std::size_t>(rx)]);
    // The first output row is complete by now, so the others are plain copies of it.
    for (int k = 1; k < up; ++k)
      std::copy_n(first, image.width, first + static_cast<std::size_t>(k) * image.width);
  }
  return image;
}

}  // namespace platform
