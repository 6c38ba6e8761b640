// Pictures of palette indices as PNG bytes, in memory.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pixel_view.h"
#include "platform/rgb.h"

namespace platform {

// The smallest lossless PNG of the picture as the palette colours it: a palette of only the
// colours it shows, as few bits a pixel as they need (1, 2 or 4), compressed as hard as zlib
// can. Empty when libpng fails (out of memory) or the picture has no pixels.
std::vector<std::uint8_t> encode_png(const PixelView& picture, const Palette& colors);

}  // namespace platform
