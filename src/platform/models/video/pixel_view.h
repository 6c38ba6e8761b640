// A picture of palette indices, borrowed: the framebuffer itself or a scaled copy of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform {

struct PixelView {
  const std::uint8_t* pixels = nullptr;  // rows one after the other, no gaps
  int width = 0;
  int height = 0;

  const std::uint8_t* row(int y) const {
    return pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
  }
  std::uint8_t at(int x, int y) const { return row(y)[x]; }
};

// The first pixel from x on that is not the background (value 0), or width. Most of a picture
// is background, so it is passed over 32 pixels at a time, then eight.
inline int skip_background(const std::uint8_t* row, int x, int width) {
  for (; x + 32 <= width; x += 32) {
    std::uint64_t four[4];
    std::memcpy(four, row + x, sizeof four);
    if ((four[0] | four[1] | four[2] | four[3]) != 0) break;
  }
  for (; x + 8 <= width; x += 8) {
    std::uint64_t eight = 0;
    std::memcpy(&eight, row + x, sizeof eight);
    if (eight != 0) break;
  }
  while (x < width && row[x] == 0) ++x;
  return x;
}

}  // namespace platform
