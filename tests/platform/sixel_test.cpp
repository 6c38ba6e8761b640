// Our sixel images, decoded by an independent decoder (sixel2png) and compared pixel for pixel.
#include "platform/presenters/sixel_presenter.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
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

std::string sixel_of(const IndexImage& image, const Palette& colors) {
  std::string out;
  encode_sixel(image.view(), colors, out);
  return out;
}

void expect_decodes_to(const IndexImage& image, const Palette& colors) {
  test::RgbPicture d = decode_with_sixel2png(sixel_of(image, colors));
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
  IndexImage image{fb.width(), fb.height(),
                   std::vector<std::uint8_t>(fb.pixels(), fb.pixels() + std::size_t{640} * 480)};
  expect_decodes_to(image, fb.shown_colors());
  std::string sixel = sixel_of(image, fb.shown_colors());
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

// As large as fits above a spare text row and within the terminal's largest picture, starting at
// the cell nearest its centred place.
TEST(Sixel, ThePresenterFillsTheTerminalCentredAndKeepsASpareRow) {
  Framebuffer fb(640, 480, kTextModeColors);
  struct Case {
    const char* name;
    TerminalSize size;
    PictureCap cap;
    const char* start;  // the cursor's place and the image's size
  } cases[] = {
      {"twice", {96, 54, 1920, 1080}, {}, "\x1b[4;17H\x1bPq\"1;1;1280;960#"},
      {"own_size", {80, 25, 800, 500}, {800, 480}, "\x1b[1;9H\x1bPq\"1;1;640;480#"},
      {"xterm_as_it_opens", {80, 24, 480, 312}, {}, "\x1b[1;8H\x1bPq\"1;1;398;299#"},
      // xterm counts its border of 2 pixels in the size it reports: the picture keeps to the cells.
      {"xterm_with_its_border", {80, 24, 484, 316}, {}, "\x1b[1;8H\x1bPq\"1;1;398;299#"},
      {"capped", {80, 25, 1920, 1080}, {800, 480}, "\x1b[7;28H\x1bPq\"1;1;640;480#"},
      // The largest size a reply can give: the picture stays within a 4K screen's pixels.
      {"largest_sizes", {3000, 1000, INT_MAX, INT_MAX}, {}, "\x1b[500;1501H\x1bPq\"1;1;3200;2400#"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SixelPresenter presenter;
    std::string out;
    presenter.present(fb, c.size, c.cap, out);
    EXPECT_EQ(out.rfind(std::string("\x1b[2J") + c.start, 0), 0u) << out.substr(0, 40);
    std::string again;
    presenter.present(fb, c.size, c.cap, again);
    EXPECT_EQ(again, "") << "an unchanged picture is not sent again";
  }
}

TEST(Sixel, OnlyAPictureInAnotherPlaceClearsTheScreenFirst) {
  Framebuffer fb = test::item_three_picture();
  SixelPresenter presenter;
  std::string out;
  presenter.present(fb, TerminalSize{80, 25, 800, 500}, {}, out);
  out.clear();
  fb.put(0, 0, 4);
  presenter.present(fb, TerminalSize{80, 25, 800, 500}, {}, out);
  EXPECT_EQ(out.rfind("\x1b[1;9H\x1bP", 0), 0u) << "drawn over the last picture";
  out.clear();
  presenter.present(fb, TerminalSize{96, 54, 1920, 1080}, {}, out);
  EXPECT_EQ(out.rfind("\x1b[2J\x1b[4;17H\x1bP", 0), 0u) << out.substr(0, 20);
}

}  // namespace
}  // namespace platform
