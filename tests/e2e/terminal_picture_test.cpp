// Exact pixels in real terminals under Xvfb, running the real program: item 3 in xterm's VT340
// mode (sixel) and in kitty (its graphics), each at its own size, reduced by us, and, in kitty,
// enlarged by the terminal from the picture at its own size. A screenshot must show the picture
// as the program's scaling says, its thirty points at their places, on brown, and black around.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/models/video/rgb.h"
#include "platform/models/video/scaling.h"
#include "support/pictures.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "support/x_session.h"

namespace {

using platform::Rgb;

struct Corner {
  int x = 0, y = 0;
};

struct PictureCase {
  const char* name;
  std::vector<std::string> terminal;  // the terminal's command line, before `/bin/sh -c COMMAND`
  // The presenter, set: chosen by asking, it would depend on how soon a loaded terminal answers
  // (the choice itself is the terminal tests' and the probe's).
  const char* graphics;
  int screen_w, screen_h;
  int width, height;  // the picture on the screen
  int points;         // the pixels of its thirty points
  // Its top-left corner on the screen; none: wherever the terminal put it (the first pixel that
  // is not black).
  std::optional<Corner> corner;
  int color_steps;  // how far a colour may be off: sixel sends percentages
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

// xterm's window at (100, 100) without a frame; its own border of 2 pixels, which it counts in the
// pixel size it reports, around the text area.
std::vector<std::string> xterm_vt340(const char* font, const char* geometry) {
  return {"/usr/bin/xterm",
          "-ti",
          "vt340",
          "-fn",
          font,
          "-geometry",
          std::string(geometry) + "+100+100",
          "-bw",
          "0",
          "-bg",
          "black",
          "-fg",
          "grey",
          "-e"};
}

// kitty as it comes but for a black background, drawn without a GPU, its window at the top left.
std::vector<std::string> kitty(int window_w, int window_h) {
  return {"/usr/bin/env",
          "LIBGL_ALWAYS_SOFTWARE=1",
          "/usr/bin/kitty",
          "--config",
          "NONE",
          "-o",
          "background=#000000",
          "-o",
          "remember_window_size=no",
          "-o",
          "initial_window_width=" + std::to_string(window_w),
          "-o",
          "initial_window_height=" + std::to_string(window_h)};
}

const PictureCase kCases[] = {
    // 800 × 500: the picture at its own size above the spare text row, centred across.
    {"xterm_sixel_own_size", xterm_vt340("10x20", "80x25"), "sixel", 1024, 768, 640, 480, 30,
     Corner{102 + 80, 102}, 3},
    // xterm as it opens, 480 × 312: reduced to the 299 rows above the spare one, starting at the
    // cell nearest its centred place.
    {"xterm_sixel_reduced", xterm_vt340("6x13", "80x24"), "sixel", 1024, 768, 398, 299, 30,
     Corner{102 + 42, 102}, 3},
    // 71 × 20 cells of 9 × 20: reduced by us.
    {"kitty_reduced_as_it_opens", kitty(640, 400), "kitty", 1600, 1200, 533, 400, 30, std::nullopt,
     0},
    // 155 × 52 cells: the picture at its own size, enlarged twice by kitty.
    {"kitty_twice_by_kitty", kitty(1400, 1040), "kitty", 1600, 1200, 1280, 960, 120, std::nullopt,
     0},
};

class TerminalPicture : public testing::TestWithParam<PictureCase> {};

TEST_P(TerminalPicture, ItemThreeIsExactOnTheScreen) {
  const PictureCase& c = GetParam();
  const std::string& terminal = c.terminal[0] == "/usr/bin/env" ? c.terminal[2] : c.terminal[0];
  if (!std::filesystem::exists(terminal)) GTEST_SKIP() << "no " << terminal << " here";
  const platform::Framebuffer item_three = test::item_three_picture();
  const platform::Palette shown = item_three.shown_colors();
  const Rgb brown = platform::kTextModeColors[6];
  auto near = [&](const Rgb& a, const Rgb& b) {
    return std::abs(a.r - b.r) <= c.color_steps && std::abs(a.g - b.g) <= c.color_steps &&
           std::abs(a.b - b.b) <= c.color_steps;
  };
  auto browns = [&](const test::Screenshot& shot) {
    int n = 0;
    for (const Rgb& p : shot.pixels) n += near(p, brown);
    return n;
  };

  test::XSession x(c.screen_w, c.screen_h);
  ASSERT_TRUE(x.ready()) << "Xvfb did not start";
  test::TempDir dir;
  dir.put_driver_file();
  std::vector<std::string> argv = c.terminal;
  argv.insert(argv.end(), {"/bin/sh", "-c",
                           "cd '" + dir.path().string() +
                               "' && env CPOINT_RECORD=rec CPOINT_GRAPHICS=" + c.graphics + " " +
                               test::built_program("cpoint-demo") +
                               "; echo $? > status.new; mv status.new status; sleep 600"});
  x.launch(argv);
  ASSERT_TRUE(test::wait_until([&] { return std::filesystem::exists(dir.file("rec/0001.txt")); }))
      << "the main screen never waited for a key";
  ASSERT_GT(x.focus_first_window().width, 0);
  x.key("3");
  test::Screenshot shot;
  ASSERT_TRUE(test::wait_until([&] {
    shot = x.screenshot();
    return browns(shot) >= c.width * c.height - c.points;
  })) << "no brown picture of the expected size";

  Corner corner{shot.width, shot.height};
  if (c.corner) {
    corner = *c.corner;
  } else {
    for (int y = 0; y < shot.height; ++y)
      for (int x0 = 0; x0 < shot.width; ++x0)
        if (!(shot.at(x0, y) == Rgb{})) {
          corner.x = std::min(corner.x, x0);
          corner.y = std::min(corner.y, y);
        }
  }
  // Every pixel of the screen: the picture scaled as the program scales it, black around.
  platform::Scaler scaler;
  const platform::PixelView want = scaler.scale(item_three.view(), c.width, c.height);
  int wrong_inside = 0, wrong_outside = 0, points = 0;
  for (int y = 0; y < shot.height; ++y) {
    for (int x0 = 0; x0 < shot.width; ++x0) {
      const int px = x0 - corner.x;
      const int py = y - corner.y;
      const Rgb& got = shot.at(x0, y);
      if (px >= 0 && py >= 0 && px < c.width && py < c.height) {
        const std::uint8_t value = want.at(px, py);
        points += value != 0;
        wrong_inside += !near(got, shown[value]);
      } else {
        wrong_outside += !(got == Rgb{});
      }
    }
  }
  EXPECT_EQ(points, c.points) << "every point of the picture is on the screen";
  EXPECT_EQ(wrong_inside, 0);
  EXPECT_EQ(wrong_outside, 0);
  if (wrong_inside + wrong_outside > 0) {
    // Kept in the test's folder of the build, for a person to look at.
    const std::string seen = std::string(c.name) + ".png";
    test::write_png(shot, seen);
    ADD_FAILURE() << "the corner taken: " << corner.x << ", " << corner.y
                  << "; seen: " << std::filesystem::absolute(seen).string();
  }

  // A key: the main screen again, and 6 ends the program with status 0.
  x.key("x");
  ASSERT_TRUE(test::wait_until(
      [&] { return dir.read("rec/0003.txt").find("6 - Exit") != std::string::npos; }));
  ASSERT_TRUE(test::wait_until([&] { return browns(x.screenshot()) == 0; }));
  x.key("6");
  ASSERT_TRUE(test::wait_until([&] { return dir.read("status") == "0\n"; }));
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalPicture, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
