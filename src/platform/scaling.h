// Fitting the graphics screen to a terminal that has more or fewer pixels than the mode.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/framebuffer.h"

namespace platform {

// Pixel values (palette indices) at some size.
struct IndexImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  std::uint8_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// How a picture of width × height fits into room × room pixels: enlarged by `up` or reduced by
// `down`, both integers, one of them 1.
struct Fit {
  int up = 1;
  int down = 1;
};
Fit fit_picture(int width, int height, int room_width, int room_height);

// The framebuffer reduced `down` times and then enlarged `up` times. A reduced pixel shows the
// first pixel of its block that is not the background, so no single drawn pixel disappears.
IndexImage scale_picture(const Framebuffer& framebuffer, const Fit& fit);

}  // namespace platform
