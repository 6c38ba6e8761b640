// The web page's PNG writer, which stores its image data uncompressed, read back with libpng.
#include <gtest/gtest.h>

#include "platform/driver_file.h"
#include "platform/png_writer.h"
#include "support/png_file.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

TEST(StoredPng, ReadsBackAsTheFramebufferInItsShownColours) {
  // 640 × 480 fills several stored blocks of at most 65535 bytes; 1 × 1 fills one.
  for (auto [width, height] : {std::pair{640, 480}, std::pair{1, 1}, std::pair{640, 350}}) {
    Framebuffer framebuffer(width, height, standard_egavga_driver().palette);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) framebuffer.put(x, y, (x / 7 + y / 3) % 16);
    framebuffer.set_background(6);
    test::TempDir dir;
    ASSERT_TRUE(write_png(dir.file("picture.png"), framebuffer));

    test::RgbPicture picture = test::read_png_rgb(dir.file("picture.png"));
    ASSERT_EQ(picture.width, width);
    ASSERT_EQ(picture.height, height);
    const Palette shown = framebuffer.shown_colors();
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const Rgb c = shown[framebuffer.at(x, y)];
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        ASSERT_EQ((Rgb{picture.rgb[i], picture.rgb[i + 1], picture.rgb[i + 2]}), c)
            << width << " × " << height << " at (" << x << ", " << y << ")";
      }
    }
  }
}

TEST(StoredPng, AFolderThatIsNotThereIsAFailure) {
  Framebuffer framebuffer(8, 8, standard_egavga_driver().palette);
  EXPECT_FALSE(write_png("/nonexistent-folder/picture.png", framebuffer));
}

}  // namespace
}  // namespace platform
