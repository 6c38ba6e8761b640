// Our sixel images, decoded by an independent decoder (sixel2png) and compared pixel for pixel.
#include "platform/sixel_presenter.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>

#include "support/pictures.h"
#include "support/png_file.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

test::RgbPicture decode_with_sixel2png(const std::string& sixel) {
  test::TempDir dir;
  dir.write("in.six", sixel);
  test::ProcessOptions options;
  options.argv = {"/usr/bin/sixel2png", "-i", dir.file("in.six"), "-o", dir.file("out.png")};
  test::ProcessResult r = test::run_process(options);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return test::read_png_rgb(dir.file("out.png"));
}

// Sixel colours are percentages: a component comes back within one percent.
bool close_to(std::uint8_t got, std::uint8_t want) { return std::abs(got - want) <= 3; }

void expect_decodes_to(const IndexImage& image, const Palette& colors) {
  test::RgbPicture d = decode_with_sixel2png(encode_sixel(image, colors));
  ASSERT_EQ(d.width, image.width);
  ASSERT_EQ(d.height, image.height);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const Rgb& want = colors[image.at(x, y)];
      const std::uint8_t* got = &d.rgb[3 * (static_cast<std::size_t>(y) * image.width + x)];
      ASSERT_TRUE(close_to(got[0], want.r) && close_to(got[1], want.g) && close_to(got[2], want.b))
          << "pixel " << x << "," << y << " is " << int(got[0]) << "," << int(got[1]) << ","
          << int(got[2]) << " for colour " << int(image.at(x, y));
    }
  }
}

IndexImage blank(int width, int height) {
  return IndexImage{width, height,
                    std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height)};
}

Palette brown_background() {
  Palette p = kTextModeColors;
  p[0] = kTextModeColors[6];
  return p;
}

TEST(Sixel, SmallFramesDecodePixelForPixel) {
  std::mt19937 random(7);
  struct Case {
    const char* name;
    IndexImage image;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", blank(9, 5)});
  IndexImage singles = blank(16, 13);  // 13 rows: the last band is one row high
  singles.pixels[0] = 5;
  singles.pixels[15] = 2;
  singles.pixels[std::size_t{16} * 12] = 15;
  singles.pixels[16 * 6 + 7] = 4;
  cases.push_back({"single_pixels", singles});
  IndexImage every_colour = blank(16, 6);
  for (int x = 0; x < 16; ++x)
    for (int y = 0; y < 6; ++y)
      every_colour.pixels[static_cast<std::size_t>(y) * 16 + static_cast<std::size_t>(x)] =
          static_cast<std::uint8_t>((x + y) % 16);
  cases.push_back({"every_colour", every_colour});
  IndexImage noise = blank(37, 23);
  for (auto& v : noise.pixels) v = static_cast<std::uint8_t>(random() % 16);
  cases.push_back({"noise", noise});
  IndexImage long_runs = blank(700, 7);  // long runs, one colour over another
  for (int x = 0; x < 700; ++x) long_runs.pixels[static_cast<std::size_t>(x)] = 9;
  for (std::size_t x = 0; x < 650; ++x) long_runs.pixels[std::size_t{6} * 700 + x] = 12;
  cases.push_back({"long_runs", long_runs});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_decodes_to(c.image, brown_background());
  }
}

TEST(Sixel, TheThirtyPixelsOfTheDemonstrationsOnBrown) {
  Framebuffer fb = test::item_three_picture();
  IndexImage image = scale_picture(fb, Fit{});
  expect_decodes_to(image, fb.shown_colors());
  std::string sixel = encode_sixel(image, fb.shown_colors());
  // Registers are selected only when they change, and no repeat count passes the largest the format
  // allows.
  int selected = -1;
  for (std::size_t i = sixel.find('q'); i < sixel.size(); ++i) {
    if (sixel[i] != '#' && sixel[i] != '!') continue;
    std::size_t end = i + 1;
    while (end < sixel.size() && std::isdigit(static_cast<unsigned char>(sixel[end]))) ++end;
    int number = std::stoi(sixel.substr(i + 1, end - i - 1));
    if (sixel[i] == '!') {
      EXPECT_LE(number, 32767);
    } else if (sixel[end] != ';') {  // a selection, not a definition
      EXPECT_NE(number, selected) << "needless register change";
      selected = number;
    }
  }
}

TEST(Sixel, ThePresenterFillsTheTerminalAtAnIntegerScaleAndKeepsASpareRow) {
  Framebuffer fb(640, 480, kTextModeColors);
  struct Case {
    TerminalSize size;
    int max_w, max_h;
    const char* raster;
  } cases[] = {
      {{96, 54, 1920, 1080}, 0, 0, "\"1;1;1280;960"},
      {{80, 25, 800, 500}, 800, 480, "\"1;1;640;480"},
      {{80, 24, 800, 480}, 0, 0, "\"1;1;320;240"},  // 460 rows of room: reduced by two
      {{80, 25, 1920, 1080}, 800, 480, "\"1;1;640;480"},
  };
  for (const Case& c : cases) {
    SixelPresenter presenter(c.max_w, c.max_h);
    std::string out;
    presenter.present(fb, c.size, out);
    EXPECT_NE(out.find(c.raster), std::string::npos) << out.substr(0, 40);
    EXPECT_EQ(out.rfind("\x1b[2J\x1b[H\x1bP", 0), 0u);
    std::string again;
    presenter.present(fb, c.size, again);
    EXPECT_EQ(again, "") << "an unchanged picture is not sent again";
  }
}

}  // namespace
}  // namespace platform
