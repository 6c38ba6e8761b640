#include "platform/models/video/png_chunks.h"

#include "platform/models/video/crc32.h"

namespace platform {
namespace {

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// A chunk: its length, its type, its data, and the CRC of the type and the data.
void put_chunk(std::vector<std::uint8_t>& out, const char (&type)[5],
               std::span<const std::uint8_t> data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typed_from = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put32(out, crc32_of(std::span(out).subspan(typed_from)));
}

}  // namespace

std::vector<std::uint8_t> palette_png(int width, int height, int bits, std::span<const Rgb> palette,
                                      std::span<const std::uint8_t> zlib_rows) {
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The whole file at once: the chunks' own bytes are a dozen each.
  constexpr std::size_t kChunkBytes = 12;
  constexpr std::size_t kHeaderBytes = 13;
  png.reserve(png.size() + 4 * kChunkBytes + kHeaderBytes + 3 * palette.size() + zlib_rows.size());

  std::vector<std::uint8_t> header;
  header.reserve(13);
  put32(header, static_cast<std::uint32_t>(width));
  put32(header, static_cast<std::uint32_t>(height));
  // Palette colour, deflate, the filter bytes of PNG's one method, no interlace.
  header.insert(header.end(), {static_cast<std::uint8_t>(bits), 3, 0, 0, 0});
  put_chunk(png, "IHDR", header);

  std::vector<std::uint8_t> colors;
  colors.reserve(3 * palette.size());
  for (const Rgb& c : palette) colors.insert(colors.end(), {c.r, c.g, c.b});
  put_chunk(png, "PLTE", colors);

  put_chunk(png, "IDAT", zlib_rows);
  put_chunk(png, "IEND", {});
  return png;
}

}  // namespace platform
