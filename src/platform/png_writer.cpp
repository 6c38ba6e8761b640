#include "platform/png_writer.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace platform {
namespace {

struct Sink {
  int fd = -1;
  int error = 0;  // errno of the write that failed
};

void write_to_fd(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
  while (length > 0) {
    ssize_t n = ::write(sink->fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      sink->error = n < 0 ? errno : ENOSPC;
      png_error(png, "write");
    }
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

void flush_nothing(png_structp) {}

// A failure is the recording's to report, in its own words: libpng says nothing.
[[noreturn]] void fail_quietly(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void warn_quietly(png_structp, png_const_charp) {}

}  // namespace

bool write_png(int fd, const Framebuffer& framebuffer) {
  Sink sink{fd};
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fail_quietly, warn_quietly);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    errno = sink.error != 0 ? sink.error : ENOMEM;
    return false;
  }
  png_set_write_fn(png, &sink, write_to_fd, flush_nothing);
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
  return true;
}

}  // namespace platform
