// Pictures as PNG bytes for a build with no zlib to link (the web page's): the sixteen colours at
// a byte a pixel, the image data stored in the deflate stream, not compressed, so that every PNG
// reader reads it and no library is needed to write it. A 640 × 480 picture takes some 300 KB.
#include <algorithm>
#include <iterator>
#include <new>
#include <span>

#include "platform/models/video/crc32.h"
#include "platform/models/video/png_encoder.h"

namespace platform {
namespace {

constexpr std::size_t kLargestStoredBlock = 65'535;
constexpr std::uint32_t kAdlerModulus = 65'521;

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void put_chunk(std::vector<std::uint8_t>& out, const char (&type)[5],
               std::span<const std::uint8_t> data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typed_from = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put32(out, crc32_of(std::span(out).subspan(typed_from)));
}

std::uint32_t adler32_of(std::span<const std::uint8_t> bytes) {
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (std::uint8_t byte : bytes) {
    a = (a + byte) % kAdlerModulus;
    b = (b + a) % kAdlerModulus;
  }
  return (b << 16) | a;
}

// A zlib stream of stored deflate blocks.
std::vector<std::uint8_t> zlib_stored(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> out = {0x78, 0x01};  // deflate, 32 KB window, no dictionary
  std::size_t at = 0;
  do {
    const std::size_t n = std::min(kLargestStoredBlock, bytes.size() - at);
    const bool last = at + n == bytes.size();
    out.push_back(last ? 1 : 0);  // BFINAL, and BTYPE 00: stored
    const auto len = static_cast<std::uint16_t>(n);
    const auto nlen = static_cast<std::uint16_t>(~len);
    for (std::uint16_t v : {len, nlen}) {
      out.push_back(static_cast<std::uint8_t>(v & 0xFF));
      out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
               bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < bytes.size());
  put32(out, adler32_of(bytes));
  return out;
}

}  // namespace

std::vector<std::uint8_t> encode_stored_png(const PixelView& picture, const Palette& colors) {
  if (picture.width <= 0 || picture.height <= 0) return {};
  const auto width = static_cast<std::size_t>(picture.width);
  const auto height = static_cast<std::size_t>(picture.height);
  try {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

    std::vector<std::uint8_t> header;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(),
                  {8, 3, 0, 0, 0});  // 8 bits, palette, deflate, no filter, no interlace
    put_chunk(png, "IHDR", header);

    std::vector<std::uint8_t> palette;
    for (const Rgb& c : colors) palette.insert(palette.end(), {c.r, c.g, c.b});
    put_chunk(png, "PLTE", palette);

    std::vector<std::uint8_t> rows;
    rows.reserve(height * (width + 1));
    for (int y = 0; y < picture.height; ++y) {
      rows.push_back(0);  // no filter
      const std::uint8_t* row = picture.row(y);
      std::transform(row, row + width, std::back_inserter(rows),
                     [](std::uint8_t value) { return static_cast<std::uint8_t>(value & 0x0F); });
    }
    put_chunk(png, "IDAT", zlib_stored(rows));
    put_chunk(png, "IEND", {});
    return png;
  } catch (const std::bad_alloc&) {
    return {};  // as the other encoder: empty for want of memory
  }
}

}  // namespace platform
