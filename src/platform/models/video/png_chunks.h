// A PNG file of palette indices from its parts. No I/O.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/models/video/rgb.h"

namespace platform {

// The PNG of a picture of width × height pixels, `bits` a pixel (1, 2, 4 or 8), in `palette`'s
// colours: its header, its palette, the zlib stream of its rows (each a filter byte, then its
// pixels packed) and its end. Throws std::bad_alloc when memory runs out.
std::vector<std::uint8_t> palette_png(int width, int height, int bits, std::span<const Rgb> palette,
                                      std::span<const std::uint8_t> zlib_rows);

}  // namespace platform
