// Exact pixels in a real terminal: xterm in its VT340 mode, under Xvfb, running the real program.
// A screenshot must show the picture of item 3 as large as the text area takes, centred above the
// spare text row: its thirty pixels at their places, in their colours, on brown, and nothing else.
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

// Sixel colours travel as percentages: a component comes back within a step or two.
bool near(const Rgb& a, const Rgb& b) {
  return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
}

int count_near(const test::Screenshot& shot, const Rgb& color) {
  int n = 0;
  for (const Rgb& p : shot.pixels) n += near(p, color);
  return n;
}

TEST(XtermSixel, ItemThreeFillsTheTextAreaExactly) {
  struct Case {
    const char* name;
    const char* font;
    const char* geometry;
    int width, height;  // the picture on the screen
    int left, top;      // its corner in the text area
  } cases[] = {
      // 800 × 500: the picture at its own size above the spare row, centred across.
      {"own_size", "10x20", "80x25", 640, 480, 80, 0},
      // xterm as it opens, 480 × 312: reduced to the 299 rows above the spare one, starting at
      // the cell nearest its centred place.
      {"reduced", "6x13", "80x24", 398, 299, 42, 0},
  };
  // The window at (100, 100) without a frame, over the screen's centre, where the pointer is and
  // so where the keys go; xterm's own border of 2 pixels, which it counts in the pixel size it
  // reports, around the text area.
  constexpr int kTextAreaLeft = 102;
  constexpr int kTextAreaTop = 102;
  const platform::Framebuffer item_three = test::item_three_picture();
  const platform::Palette shown = item_three.shown_colors();
  const Rgb brown = platform::kTextModeColors[6];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::XSession x(1024, 768);
    ASSERT_TRUE(x.ready()) << "Xvfb did not start";
    test::TempDir dir;
    dir.put_driver_file();
    std::string command = "cd '" + dir.path().string() + "' && env CPOINT_RECORD=rec " +
                          test::built_program("cpoint-demo") + "; echo $? > status; sleep 600";
    x.launch({"/usr/bin/xterm", "-ti", "vt340", "-fn", c.font, "-geometry",
              std::string(c.geometry) + "+100+100", "-bw", "0", "-bg", "black", "-fg", "grey", "-e",
              "/bin/sh", "-c", command});
    ASSERT_TRUE(test::wait_until([&] { return std::filesystem::exists(dir.file("rec/0001.txt")); }))
        << "the main screen never waited for a key";
    x.key("3");
    test::Screenshot shot;
    ASSERT_TRUE(test::wait_until([&] {
      shot = x.screenshot();
      return count_near(shot, brown) >= c.width * c.height - 30;
    })) << "no brown picture of the expected size";

    // Every pixel of the screen: the picture scaled as the program scales it, black around.
    platform::Scaler scaler;
    const platform::PixelView want = scaler.scale(item_three.view(), c.width, c.height);
    int wrong_inside = 0, wrong_outside = 0, points = 0;
    for (int y = 0; y < shot.height; ++y) {
      for (int x0 = 0; x0 < shot.width; ++x0) {
        const int px = x0 - kTextAreaLeft - c.left;
        const int py = y - kTextAreaTop - c.top;
        const Rgb& got = shot.at(x0, y);
        if (px >= 0 && py >= 0 && px < c.width && py < c.height) {
          const std::uint8_t value = want.at(px, py);
          points += value != 0;
          if (!near(got, shown[value])) ++wrong_inside;
        } else if (!(got == Rgb{0, 0, 0})) {
          ++wrong_outside;
        }
      }
    }
    EXPECT_EQ(points, 30) << "every point of the picture is one pixel on the screen";
    EXPECT_EQ(wrong_inside, 0);
    EXPECT_EQ(wrong_outside, 0);

    // A key: the main screen again, and 6 ends the program with status 0.
    x.key("x");
    ASSERT_TRUE(
        test::wait_until([&] { return std::filesystem::exists(dir.file("rec/0003.txt")); }));
    ASSERT_TRUE(test::wait_until([&] { return count_near(x.screenshot(), brown) == 0; }));
    EXPECT_NE(dir.read("rec/0003.txt").find("6 - Exit"), std::string::npos);
    x.key("6");
    ASSERT_TRUE(test::wait_until([&] { return dir.read("status") == "0\n"; }));
  }
}

}  // namespace
