// A PNG file read back as RGB, whatever its own colour type, for comparing pixel by pixel.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace test {

struct RgbPicture {
  int width = 0, height = 0;  // 0 when the file could not be read
  std::vector<std::uint8_t> rgb;
};

inline RgbPicture read_png_rgb(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  RgbPicture picture;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
  image.format = PNG_FORMAT_RGB;
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) return {};
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  return picture;
}

}  // namespace test
