#include "platform/png_writer.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace platform {

bool write_png(const std::string& path, const Framebuffer& framebuffer) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  // An indexed picture: the sixteen colours as the palette shows them at this moment.
  png_set_IHDR(png, info, static_cast<png_uint_32>(framebuffer.width()),
               static_cast<png_uint_32>(framebuffer.height()), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colors[16];
  Palette shown = framebuffer.shown_colors();
  for (int i = 0; i < 16; ++i) colors[i] = png_color{shown[i].r, shown[i].g, shown[i].b};
  png_set_PLTE(png, info, colors, 16);
  png_write_info(png, info);
  for (int y = 0; y < framebuffer.height(); ++y) {
    // libpng takes a non-const row pointer but only reads it.
    png_write_row(png, const_cast<png_bytep>(framebuffer.pixels() +
                                             static_cast<std::size_t>(y) * framebuffer.width()));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

}  // namespace platform
