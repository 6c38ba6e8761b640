// Pictures of palette indices as PNG bytes, in memory: compressed (png_encoder.cpp), or stored
// uncompressed (stored_png_encoder.cpp), as the web page makes them. Neither needs a library.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/models/video/pixel_view.h"
#include "platform/models/video/rgb.h"

namespace platform {

// A small lossless PNG of the picture as the palette colours it, made fast: a palette of only the
// colours it shows, as few bits a pixel as they need (1, 2 or 4), its runs compressed by zlib.
// Empty when there is no memory for it or the picture has no pixels. Where zlib is.
std::vector<std::uint8_t> encode_compressed_png(const PixelView& picture, const Palette& colors);

// The same picture in a PNG of all sixteen colours, a byte a pixel, stored.
std::vector<std::uint8_t> encode_stored_png(const PixelView& picture, const Palette& colors);

// The PNG of a build: compressed, or stored in the web page's.
inline std::vector<std::uint8_t> encode_png(const PixelView& picture, const Palette& colors) {
#if CPOINT_PNG_COMPRESSED
  return encode_compressed_png(picture, colors);
#else
  return encode_stored_png(picture, colors);
#endif
}

}  // namespace platform
