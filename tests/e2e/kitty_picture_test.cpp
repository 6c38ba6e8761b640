// Exact pixels in a real kitty under Xvfb, running the real program: item 3 reduced by us in the
// window kitty opens with, and enlarged by kitty itself from the picture at its own size in a
// larger one. Either way every pixel of the screen is what the program's scaling says.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/models/video/rgb.h"
#include "platform/models/video/scaling.h"
#include "support/pictures.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "support/x_session.h"

namespace {

using platform::Rgb;

int count_of(const test::Screenshot& shot, const Rgb& color) {
  int n = 0;
  for (const Rgb& p : shot.pixels) n += p == color;
  return n;
}

TEST(KittyPicture, ItemThreeFillsTheWindowExactly) {
  if (!std::filesystem::exists("/usr/bin/kitty")) GTEST_SKIP() << "no kitty here";
  struct Case {
    const char* name;
    int window_w, window_h;
    int width, height;  // the picture on the screen
  } cases[] = {
      {"reduced_as_it_opens", 640, 400, 533, 400},  // 71 x 20 cells of 9 x 20
      {"twice_by_kitty", 1400, 1040, 1280, 960},    // 155 x 52 cells
  };
  const platform::Framebuffer item_three = test::item_three_picture();
  const platform::Palette shown = item_three.shown_colors();
  const Rgb brown = platform::kTextModeColors[6];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::XSession x(1600, 1200);
    ASSERT_TRUE(x.ready()) << "Xvfb did not start";
    test::TempDir dir;
    dir.put_driver_file();
    std::string command = "cd '" + dir.path().string() + "' && env CPOINT_RECORD=rec " +
                          test::built_program("cpoint-demo") + "; echo $? > status; sleep 600";
    // kitty as it comes but for a black background, drawn without a GPU; its window at the top
    // left, over the screen's centre, where the pointer is and so where the keys go.
    x.launch({"/usr/bin/env", "LIBGL_ALWAYS_SOFTWARE=1", "/usr/bin/kitty", "--config", "NONE", "-o",
              "background=#000000", "-o", "remember_window_size=no", "-o",
              "initial_window_width=" + std::to_string(c.window_w), "-o",
              "initial_window_height=" + std::to_string(c.window_h), "/bin/sh", "-c", command});
    ASSERT_TRUE(test::wait_until([&] { return std::filesystem::exists(dir.file("rec/0001.txt")); }))
        << "the main screen never waited for a key";
    x.key("3");
    test::Screenshot shot;
    ASSERT_TRUE(test::wait_until([&] {
      shot = x.screenshot();
      return count_of(shot, brown) >= c.width * c.height - 30 * 4;
    })) << "no brown picture of the expected size";

    // The picture's corner: the first pixel that is not black. Then every pixel of the screen.
    int left = shot.width, top = shot.height;
    for (int y = 0; y < shot.height; ++y)
      for (int x0 = 0; x0 < shot.width; ++x0)
        if (!(shot.at(x0, y) == Rgb{})) {
          left = std::min(left, x0);
          top = std::min(top, y);
        }
    platform::Scaler scaler;
    const platform::PixelView want = scaler.scale(item_three.view(), c.width, c.height);
    int wrong_inside = 0, wrong_outside = 0;
    for (int y = 0; y < shot.height; ++y) {
      for (int x0 = 0; x0 < shot.width; ++x0) {
        const int px = x0 - left;
        const int py = y - top;
        if (px >= 0 && py >= 0 && px < c.width && py < c.height)
          wrong_inside += !(shot.at(x0, y) == shown[want.at(px, py)]);
        else
          wrong_outside += !(shot.at(x0, y) == Rgb{});
      }
    }
    EXPECT_EQ(wrong_inside, 0);
    EXPECT_EQ(wrong_outside, 0);

    x.key("x");
    ASSERT_TRUE(test::wait_until([&] { return count_of(x.screenshot(), brown) == 0; }));
    x.key("6");
    ASSERT_TRUE(test::wait_until([&] { return dir.read("status") == "0\n"; }));
  }
}

}  // namespace
