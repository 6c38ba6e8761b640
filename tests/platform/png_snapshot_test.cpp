// A recording's picture of the graphics screen, read back with libpng.
#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/graphics.h"
#include "support/pc.h"
#include "support/png_file.h"

namespace {

// Each getch is expected to leave one numbered picture of the screen as it stood when the wait
// began. The pictures are compared with the live framebuffer after both waits.
TEST(PngSnapshot, EveryKeyWaitInGraphicsModeIsAPictureOfTheFramebuffer) {
  for (platform::AdapterKind adapter : {platform::AdapterKind::vga, platform::AdapterKind::ega}) {
    test::Pc pc({.adapter = adapter, .keys = {"a", "b"}});
    std::int16_t driver = 0, mode = 0;
    initgraph(&driver, &mode, "");
    ASSERT_EQ(graphresult(), 0);
    setbkcolor(6);
    // One pixel in each colour number along a diagonal, so i = 3 lands at 30,8.
    for (int i = 0; i < 16; ++i) putpixel(10 * i, 5 + i, i);
    putpixel(639, 349, 15);
    getch();
    setbkcolor(1);
    getch();

    platform::Framebuffer& fb = *pc.machine().framebuffer();
    for (const char* name : {"rec/0001.png", "rec/0002.png"}) {
      SCOPED_TRACE(name);
      // The framebuffer knows only its present background, so the one in force at each wait is put
      // back before comparing: 6 for the first picture, 1 for the second. The pixel values did not
      // change between the waits.
      if (std::string(name) == "rec/0002.png")
        fb.set_background(1);
      else
        fb.set_background(6);
      test::RgbPicture picture = test::read_png_rgb(pc.dir().file(name));
      ASSERT_EQ(picture.width, fb.width());
      ASSERT_EQ(picture.height, fb.height());
      platform::Palette shown = fb.shown_colors();
      for (int y = 0; y < fb.height(); ++y) {
        for (int x = 0; x < fb.width(); ++x) {
          const platform::Rgb& want = shown[fb.at(x, y)];
          // Three bytes a pixel and no padding between rows: at 640 wide, pixel 2,1 starts at byte
          // 1926.
          const std::uint8_t* got =
              &picture.rgb[3 * (static_cast<std::size_t>(y) * fb.width() + x)];
          ASSERT_TRUE(got[0] == want.r && got[1] == want.g && got[2] == want.b) << x << "," << y;
        }
      }
    }
    closegraph();
  }
}

}  // namespace
