#include "platform/png_writer.h"

#include <cstdio>

#include "platform/png_encoder.h"

namespace platform {

bool write_png(const std::string& path, const Framebuffer& framebuffer) {
  const std::vector<std::uint8_t> bytes =
      encode_png(framebuffer.view(), framebuffer.shown_colors());
  if (bytes.empty()) return false;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace platform
