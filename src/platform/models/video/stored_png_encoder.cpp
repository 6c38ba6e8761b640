// Pictures as PNG bytes as the web page makes them: the sixteen colours at a byte a pixel, the
// image data stored in the deflate stream, not compressed. A 640 × 480 picture takes some 300 KB.
#include <algorithm>
#include <iterator>
#include <new>

#include "platform/models/video/png_chunks.h"
#include "platform/models/video/png_encoder.h"
#include "platform/models/video/zlib_stream.h"

namespace platform {

std::vector<std::uint8_t> encode_stored_png(const PixelView& picture, const Palette& colors) {
  if (picture.width <= 0 || picture.height <= 0) return {};
  const auto width = static_cast<std::size_t>(picture.width);
  const auto height = static_cast<std::size_t>(picture.height);
  try {
    std::vector<std::uint8_t> rows;
    rows.reserve(height * (width + 1));
    for (int y = 0; y < picture.height; ++y) {
      rows.push_back(0);  // no filter
      const std::uint8_t* row = picture.row(y);
      std::transform(row, row + width, std::back_inserter(rows),
                     [](std::uint8_t value) { return static_cast<std::uint8_t>(value & 0x0F); });
    }
    return palette_png(picture.width, picture.height, 8, colors, zlib_stored(rows));
  } catch (const std::bad_alloc&) {
    return {};  // as the other encoder: empty for want of memory
  }
}

}  // namespace platform
