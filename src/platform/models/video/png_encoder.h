// Pictures of palette indices as PNG bytes, in memory: with libpng (png_encoder.cpp), or on the
// web page, which has no zlib, stored uncompressed (stored_png_encoder.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/models/video/pixel_view.h"
#include "platform/models/video/rgb.h"

namespace platform {

// The smallest lossless PNG of the picture as the palette colours it: a palette of only the
// colours it shows, as few bits a pixel as they need (1, 2 or 4), compressed as hard as zlib
// can (the web page's: all sixteen colours, a byte a pixel, uncompressed). Empty when there is
// no memory for it or the picture has no pixels.
std::vector<std::uint8_t> encode_png(const PixelView& picture, const Palette& colors);

}  // namespace platform
