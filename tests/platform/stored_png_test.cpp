// The web page's PNG encoder, which stores its image data uncompressed, read back with libpng.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/models/driver/driver_file.h"
#include "platform/models/video/framebuffer.h"
#include "platform/models/video/png_encoder.h"
#include "support/png_file.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

// Each size is drawn, encoded, written to a file and decoded again, then compared pixel by pixel
// with the colours the framebuffer shows.
TEST(StoredPng, ReadsBackAsTheFramebufferInItsShownColours) {
  // 640 × 480 fills several stored blocks of at most 65535 bytes; 1 × 1 fills one.
  for (auto [width, height] : {std::pair{640, 480}, std::pair{1, 1}, std::pair{640, 350}}) {
    Framebuffer framebuffer(width, height, standard_egavga_driver().palette);
    // Blocks 7 wide and 3 high step through the sixteen values: the pixel at 20,10 gets 2 + 3 = 5.
    // The 1 × 1 picture holds just value 0.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) framebuffer.put(x, y, (x / 7 + y / 3) % 16);
    // This changes the colour shown for value 0 and not the stored pixels, so the comparison below
    // has to use the shown colours and not the driver's palette.
    framebuffer.set_background(6);
    test::TempDir dir;
    const std::string path = dir.file("picture.png");
    const std::vector<std::uint8_t> png =
        encode_stored_png(framebuffer.view(), framebuffer.shown_colors());
    ASSERT_FALSE(png.empty());
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read back.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));

    test::RgbPicture picture = test::read_png_rgb(path);
    // The sizes are asserted first because the byte index below is worked out from the expected
    // width.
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

// An empty result stands for no picture, which is why the test above first asserts that it got
// some bytes.
TEST(StoredPng, APictureWithNoPixelsIsNoPng) {
  EXPECT_TRUE(encode_stored_png(PixelView{}, standard_egavga_driver().palette).empty());
}

}  // namespace
}  // namespace platform
