#include "platform/models/video/png_encoder.h"

#include <algorithm>
#include <array>
#include <new>

#include "platform/models/video/png_chunks.h"
#include "platform/models/video/zlib_stream.h"

namespace platform {
namespace {

// The colours a picture shows, each once, and each pixel value's place among them.
struct CompactPalette {
  std::array<Rgb, 16> colors{};
  int count = 0;
  std::array<std::uint8_t, 16> entry_of{};  // pixel value → palette entry
};

// The colours of the picture, and which of its rows show more than the background: the others
// are all background, and are coded as a run without being looked at again.
CompactPalette compact_palette(const PixelView& picture, const Palette& colors,
                               std::vector<std::uint8_t>& drawn_rows) {
  std::array<bool, 16> used{};
  for (int y = 0; y < picture.height; ++y) {
    const std::uint8_t* row = picture.row(y);
    const int first = skip_background(row, 0, picture.width);
    if (first > 0) used[0] = true;  // background passed over
    drawn_rows[static_cast<std::size_t>(y)] = first < picture.width;
    for (int x = first; x < picture.width;) {
      used[row[x] & 0x0F] = true;
      const int next = skip_background(row, x + 1, picture.width);
      if (next > x + 1) used[0] = true;
      x = next;
    }
  }
  // Value 0 comes first, so the background is entry 0 and packs as zero bits.
  CompactPalette compact;
  for (std::size_t v = 0; v < 16; ++v) {
    if (!used[v]) continue;
    const auto shown = compact.colors.begin() + compact.count;
    const auto same = std::find(compact.colors.begin(), shown, colors[v]);
    if (same == shown) compact.colors[static_cast<std::size_t>(compact.count++)] = colors[v];
    compact.entry_of[v] = static_cast<std::uint8_t>(same - compact.colors.begin());
  }
  return compact;
}

int bits_for(int count) { return count <= 2 ? 1 : count <= 4 ? 2 : 4; }

// A row's pixels at `bits` each, the leftmost in the high bits, as runs: the background is
// entry 0, so only the bytes of the other pixels are not zero.
void add_row(const std::uint8_t* row, int width, const CompactPalette& palette, int bits,
             std::size_t row_bytes, RunDeflater& rows) {
  const int per_byte = 8 / bits;
  std::size_t given = 0;  // bytes of the row given to the deflater
  bool started = false;   // a byte is being packed, the one at `given`
  std::uint8_t byte = 0;
  for (int x = skip_background(row, 0, width); x < width; x = skip_background(row, x + 1, width)) {
    const auto at = static_cast<std::size_t>(x / per_byte);
    if (!started || at != given) {
      if (started) rows.add(byte, 1);
      given += started ? 1 : 0;
      rows.add(0, at - given);
      given = at;
      started = true;
      byte = 0;
    }
    byte |= static_cast<std::uint8_t>(palette.entry_of[row[x] & 0x0F]
                                      << (8 - bits * (x % per_byte + 1)));
  }
  if (started) {
    rows.add(byte, 1);
    ++given;
  }
  rows.add(0, row_bytes - given);
}

}  // namespace

std::vector<std::uint8_t> encode_compressed_png(const PixelView& picture, const Palette& colors) {
  if (picture.width <= 0 || picture.height <= 0) return {};
  try {
    std::vector<std::uint8_t> drawn_rows(static_cast<std::size_t>(picture.height));
    const CompactPalette palette = compact_palette(picture, colors, drawn_rows);
    const int bits = bits_for(palette.count);
    const std::size_t row_bytes = (static_cast<std::size_t>(picture.width) * bits + 7) / 8;
    // Each row unfiltered: a palette picture compresses best so, its rows repeating byte for
    // byte, and mostly background.
    RunDeflater rows;
    for (int y = 0; y < picture.height;) {
      // Rows of background, each its filter byte (none) and its zero bits, are one run.
      int background_rows = 0;
      for (auto row = static_cast<std::size_t>(y); row < drawn_rows.size() && drawn_rows[row] == 0;
           ++row)
        ++background_rows;
      if (background_rows > 0) {
        rows.add(0, static_cast<std::size_t>(background_rows) * (1 + row_bytes));
        y += background_rows;
        continue;
      }
      rows.add(0, 1);
      add_row(picture.row(y), picture.width, palette, bits, row_bytes, rows);
      ++y;
    }
    return palette_png(picture.width, picture.height, bits,
                       std::span(palette.colors).first(static_cast<std::size_t>(palette.count)),
                       rows.finish());
  } catch (const std::bad_alloc&) {
    return {};
  }
}

}  // namespace platform
