// Pictures of palette indices as PNG bytes, in memory: compressed with libpng (png_encoder.cpp),
// or stored uncompressed, without zlib (stored_png_encoder.cpp), as on the web page, which has no
// zlib.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/models/video/pixel_view.h"
#include "platform/models/video/rgb.h"

namespace platform {

// The smallest lossless PNG of the picture as the palette colours it: a palette of only the
// colours it shows, as few bits a pixel as they need (1, 2 or 4), compressed as hard as zlib
// can. Empty when there is no memory for it or the picture has no pixels. Where zlib is.
std::vector<std::uint8_t> encode_compressed_png(const PixelView& picture, const Palette& colors);

// The same picture in a PNG that needs no zlib: all sixteen colours, a byte a pixel, stored.
std::vector<std::uint8_t> encode_stored_png(const PixelView& picture, const Palette& colors);

// The PNG of a build: compressed where the build has zlib, else stored.
inline std::vector<std::uint8_t> encode_png(const PixelView& picture, const Palette& colors) {
#if CPOINT_PNG_COMPRESSED
  return encode_compressed_png(picture, colors);
#else
  return encode_stored_png(picture, colors);
#endif
}

}  // namespace platform
