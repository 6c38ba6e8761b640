// Exact pixels in a real terminal: xterm in its VT340 mode, under Xvfb, running the real program.
// A screenshot must show the thirty pixels of item 3 at their places, in their colours, on brown,
// and nothing else.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/rgb.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/x_session.h"

namespace {

using platform::Rgb;

// Sixel colours travel as percentages: a component comes back within a step or two.
bool near(const Rgb& a, const Rgb& b) {
  return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
}

bool wait_until(const std::function<bool()>& done, int timeout_ms = 15'000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

int count_near(const test::Screenshot& shot, const Rgb& color) {
  int n = 0;
  for (const Rgb& p : shot.pixels) n += near(p, color);
  return n;
}

TEST(XtermSixel, ItemThreeIsThirtyExactPixelsOnBrown) {
  test::XSession x(1024, 768);
  ASSERT_TRUE(x.ready()) << "Xvfb did not start";
  test::TempDir dir;
  dir.put_driver_file();
  const Rgb brown = platform::kTextModeColors[6];
  const Rgb magenta = platform::kTextModeColors[5];
  const Rgb green = platform::kTextModeColors[2];

  // 80 × 25 cells of 10 × 20 pixels: room for the 640 × 480 screen at its own size.
  std::string command = "cd '" + dir.path().string() + "' && env CPOINT_RECORD=rec " +
                        test::built_program("cpoint-demo") + "; echo $? > status; sleep 600";
  x.launch({"/usr/bin/xterm", "-ti", "vt340", "-fn", "10x20", "-geometry", "80x25+0+0", "-bg",
            "black", "-fg", "grey", "-e", "/bin/sh", "-c", command});
  ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(dir.file("rec/0001.txt")); }))
      << "the main screen never waited for a key";
  x.key("3");
  test::Screenshot shot;
  ASSERT_TRUE(wait_until([&] {
    shot = x.screenshot();
    return count_near(shot, brown) >= 640 * 480 - 30;
  })) << "no brown picture";

  // The picture's corner: the first brown pixel from the top left.
  int left = shot.width, top = shot.height, right = -1, bottom = -1;
  for (int y = 0; y < shot.height; ++y) {
    for (int x0 = 0; x0 < shot.width; ++x0) {
      if (!near(shot.at(x0, y), brown)) continue;
      left = std::min(left, x0);
      top = std::min(top, y);
      right = std::max(right, x0);
      bottom = std::max(bottom, y);
    }
  }
  ASSERT_EQ(right - left + 1, 640);
  ASSERT_EQ(bottom - top + 1, 480);
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(near(shot.at(left + 100 + 20 * i, top + 200 + 20 * i), magenta)) << i;
    EXPECT_TRUE(near(shot.at(left + 110 + 20 * i, top + 210 + 20 * i), green)) << i;
    EXPECT_TRUE(near(shot.at(left + 210 + 20 * i, top + 110 + 20 * i), green)) << i;
  }
  // Nothing else: inside the picture only brown besides the thirty, outside only black.
  int others_inside = 0, others_outside = 0;
  for (int y = 0; y < shot.height; ++y) {
    for (int x0 = 0; x0 < shot.width; ++x0) {
      bool inside = x0 >= left && x0 <= right && y >= top && y <= bottom;
      const Rgb& p = shot.at(x0, y);
      if (inside && !near(p, brown)) ++others_inside;
      if (!inside && !(p == Rgb{0, 0, 0})) ++others_outside;
    }
  }
  EXPECT_EQ(others_inside, 30);
  EXPECT_EQ(others_outside, 0);

  // A key: the main screen again, and 6 ends the program with status 0.
  x.key("x");
  ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(dir.file("rec/0003.txt")); }));
  ASSERT_TRUE(wait_until([&] { return count_near(x.screenshot(), brown) == 0; }));
  EXPECT_NE(dir.read("rec/0003.txt").find("6 - Exit"), std::string::npos);
  x.key("6");
  ASSERT_TRUE(wait_until([&] { return dir.read("status") == "0\n"; }));
}

}  // namespace
