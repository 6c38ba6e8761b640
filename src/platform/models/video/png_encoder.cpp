#include "platform/models/video/png_encoder.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <new>

namespace platform {
namespace {

struct Output {
  std::vector<std::uint8_t>* bytes = nullptr;
  bool out_of_memory = false;
};

void append_bytes(png_structp png, png_bytep data, png_size_t length) {
  Output& output = *static_cast<Output*>(png_get_io_ptr(png));
  try {
    output.bytes->insert(output.bytes->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    output.out_of_memory = true;
  }
  // Outside the handler: png_error leaves by longjmp.
  if (output.out_of_memory) png_error(png, "out of memory");
}

void nothing_to_flush(png_structp) {}
// A failure is the caller's to report: libpng writes nothing on standard error, the terminal's.
[[noreturn]] void quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quiet_warning(png_structp, png_const_charp) {}

// The colours a picture shows, each once, and each pixel value's place among them.
struct CompactPalette {
  std::array<png_color, 16> colors{};
  int count = 0;
  std::array<std::uint8_t, 16> entry_of{};  // pixel value → palette entry
};

CompactPalette compact_palette(const PixelView& picture, const Palette& colors) {
  std::array<bool, 16> used{};
  for (int y = 0; y < picture.height; ++y) {
    const std::uint8_t* row = picture.row(y);
    for (int x = 0;;) {
      const int drawn = skip_background(row, x, picture.width);
      if (drawn > x) used[0] = true;  // background passed over
      if (drawn == picture.width) break;
      used[row[drawn] & 0x0F] = true;
      x = drawn + 1;
    }
  }
  // Value 0 comes first, so the background is entry 0 and packs as zero bits.
  CompactPalette compact;
  for (std::size_t v = 0; v < 16; ++v) {
    if (!used[v]) continue;
    const png_color c{colors[v].r, colors[v].g, colors[v].b};
    int entry = 0;
    while (entry < compact.count &&
           !(compact.colors[entry].red == c.red && compact.colors[entry].green == c.green &&
             compact.colors[entry].blue == c.blue))
      ++entry;
    if (entry == compact.count) compact.colors[compact.count++] = c;
    compact.entry_of[v] = static_cast<std::uint8_t>(entry);
  }
  return compact;
}

int bits_for(int count) { return count <= 2 ? 1 : count <= 4 ? 2 : 4; }

void write_rows(png_structp png, const PixelView& picture, const CompactPalette& palette, int bits,
                std::vector<std::uint8_t>& packed) {
  const int per_byte = 8 / bits;
  for (int y = 0; y < picture.height; ++y) {
    const std::uint8_t* row = picture.row(y);
    std::fill(packed.begin(), packed.end(), 0);
    // The background is entry 0: only the other pixels set bits.
    for (int x = skip_background(row, 0, picture.width); x < picture.width;
         x = skip_background(row, x + 1, picture.width)) {
      const int shift = 8 - bits * (x % per_byte + 1);  // the leftmost pixel in the high bits
      packed[static_cast<std::size_t>(x / per_byte)] |=
          static_cast<std::uint8_t>(palette.entry_of[row[x] & 0x0F] << shift);
    }
    png_write_row(png, packed.data());
  }
}

// libpng reports a failure by a long jump back here, so this frame keeps nothing that a jump
// could leave half changed.
bool write_with_libpng(const PixelView& picture, const CompactPalette& palette, int bits,
                       std::vector<std::uint8_t>& packed, Output& output) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &output, append_bytes, nothing_to_flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), bits, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette.colors.data(), palette.count);
  // A palette picture compresses best unfiltered: its rows repeat, byte for byte.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  write_rows(png, picture, palette, bits, packed);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::vector<std::uint8_t> encode_compressed_png(const PixelView& picture, const Palette& colors) {
  std::vector<std::uint8_t> bytes;
  if (picture.width <= 0 || picture.height <= 0) return bytes;
  const CompactPalette palette = compact_palette(picture, colors);
  const int bits = bits_for(palette.count);
  std::vector<std::uint8_t> packed;
  try {
    packed.resize((static_cast<std::size_t>(picture.width) * bits + 7) / 8);
    bytes.reserve(1024);
  } catch (const std::bad_alloc&) {
    return {};
  }
  Output output{&bytes};
  if (!write_with_libpng(picture, palette, bits, packed, output)) return {};
  return bytes;
}

}  // namespace platform
