#include "platform/models/video/scaling.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <random>

#include "platform/models/video/framebuffer.h"

namespace platform {

void PrintTo(const Fit& fit, std::ostream* out) {
  *out << fit.width << "x" << fit.height << " at " << fit.left << "," << fit.top;
}

namespace {

TEST(Scaling, ThePictureFillsTheRoomCentred) {
  struct Case {
    const char* name;
    int width, height, room_w, room_h, max_w, max_h;
    Fit fit;
  } cases[] = {
      // The text areas of terminals as they open: reduced at whatever ratio fits.
      {"xterm", 640, 480, 480, 312, 0, 0, {416, 312, 32, 0}},
      {"kitty", 640, 480, 639, 400, 0, 0, {533, 400, 53, 0}},
      {"mlterm", 640, 480, 800, 456, 0, 0, {608, 456, 96, 0}},
      {"konsole", 640, 480, 880, 476, 0, 0, {634, 476, 123, 0}},
      {"just_fits", 640, 480, 640, 480, 0, 0, {640, 480, 0, 0}},
      {"one_short", 640, 480, 639, 480, 0, 0, {639, 479, 0, 0}},
      {"tall_and_narrow", 640, 480, 100, 1000, 0, 0, {100, 75, 0, 462}},
      {"ega_at_its_own_size", 640, 350, 800, 456, 0, 0, {640, 350, 80, 53}},
      // Enlarged by whole factors only.
      {"full_hd", 640, 480, 1920, 1080, 0, 0, {1280, 960, 320, 60}},
      {"almost_three_times", 640, 480, 1919, 1440, 0, 0, {1280, 960, 319, 240}},
      // A 4K screen's terminal is filled at four and six times, under the pixel cap.
      {"vga_on_4k", 640, 480, 3840, 2100, 0, 0, {2560, 1920, 640, 90}},
      {"ega_on_4k", 640, 350, 3840, 2100, 0, 0, {3840, 2100, 0, 0}},
      // The terminal's largest picture bounds the size; the picture is centred in the room.
      {"capped", 640, 480, 1920, 1080, 800, 480, {640, 480, 640, 300}},
      {"capped_below_the_mode", 640, 480, 1920, 1080, 320, 0, {320, 240, 800, 420}},
      // However large the terminal says it is, the picture stays within the cap.
      {"huge_reply", 640, 480, 99999, 99999, 0, 0, {3200, 2400, 48399, 48799}},
      {"largest_int",
       640,
       480,
       INT_MAX,
       INT_MAX,
       0,
       0,
       {3200, 2400, (INT_MAX - 3200) / 2, (INT_MAX - 2400) / 2}},
      {"3000_columns", 640, 480, 3000 * 8, 50 * 16, 0, 0, {640, 480, 11680, 160}},
      {"3000_columns_tall", 640, 480, 3000 * 8, 1000 * 16, 0, 0, {3200, 2400, 10400, 6800}},
      // Nothing to speak of: still one pixel.
      {"one_pixel", 640, 480, 1, 1, 0, 0, {1, 1, 0, 0}},
      {"no_room", 640, 480, 0, -5, 0, 0, {1, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    Fit fit = fit_picture(c.width, c.height, c.room_w, c.room_h, c.max_w, c.max_h);
    EXPECT_EQ(fit, c.fit) << c.name;
    EXPECT_LE(std::int64_t{fit.width} * fit.height, kMaxPicturePixels) << c.name;
  }
}

TEST(Scaling, AtItsOwnSizeThePictureIsNotCopied) {
  Framebuffer fb(640, 480, kTextModeColors);
  Scaler scaler;
  EXPECT_EQ(scaler.scale(fb.view(), 640, 480).pixels, fb.pixels());
}

IndexImage blank(int width, int height) {
  return IndexImage{width, height,
                    std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height)};
}

// Random pictures fitted into random rooms. Enlarged, every pixel becomes a square of its colour.
// Reduced, drawn pixels far enough apart not to share a block each stay one pixel in their
// colour, within a pixel of their exact place, and nothing else is drawn.
TEST(Scaling, NoDrawnPixelIsLost) {
  std::mt19937 random(20240611);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  Scaler scaler;  // one scaler for all: its buffers carry nothing from one picture to the next
  for (int trial = 0; trial < 1000; ++trial) {
    IndexImage source = blank(uniform(1, 160), uniform(1, 120));
    const Fit fit = fit_picture(source.width, source.height, uniform(1, 700), uniform(1, 500));
    SCOPED_TRACE(std::to_string(source.width) + "x" + std::to_string(source.height) + " to " +
                 std::to_string(fit.width) + "x" + std::to_string(fit.height));
    if (fit.width >= source.width) {
      for (auto& v : source.pixels) v = uniform(0, 3) == 0 ? uniform(1, 15) : 0;
      const PixelView scaled = scaler.scale(source.view(), fit.width, fit.height);
      const int factor = fit.width / source.width;
      ASSERT_EQ(fit.width, source.width * factor);
      ASSERT_EQ(fit.height, source.height * factor);
      for (int y = 0; y < fit.height; ++y)
        for (int x = 0; x < fit.width; ++x)
          ASSERT_EQ(scaled.at(x, y), source.at(x / factor, y / factor)) << x << "," << y;
      continue;
    }
    // A block is at most this many pixels across: points this far apart never share one.
    const int apart_x = (source.width + fit.width - 1) / fit.width;
    const int apart_y = (source.height + fit.height - 1) / fit.height;
    struct Point {
      int x, y;
      std::uint8_t color;
    };
    std::vector<Point> points;
    for (int tries = uniform(0, 40); tries > 0; --tries) {
      Point p{uniform(0, source.width - 1), uniform(0, source.height - 1),
              static_cast<std::uint8_t>(uniform(1, 15))};
      bool near_another = false;
      for (const Point& q : points)
        near_another |= std::abs(p.x - q.x) < apart_x && std::abs(p.y - q.y) < apart_y;
      if (near_another) continue;
      points.push_back(p);
      source.pixels[static_cast<std::size_t>(p.y) * source.width + p.x] = p.color;
    }
    const PixelView scaled = scaler.scale(source.view(), fit.width, fit.height);
    ASSERT_EQ(scaled.width, fit.width);
    ASSERT_EQ(scaled.height, fit.height);
    std::size_t drawn = 0;
    for (int y = 0; y < fit.height; ++y)
      for (int x = 0; x < fit.width; ++x) drawn += scaled.at(x, y) != 0;
    EXPECT_EQ(drawn, points.size()) << "a drawn pixel lost, or one made up";
    for (const Point& p : points) {
      // Within a pixel of where the exact ratio puts it.
      const double exact_x = static_cast<double>(p.x) * fit.width / source.width;
      const double exact_y = static_cast<double>(p.y) * fit.height / source.height;
      bool found = false;
      for (int y = std::max(0, static_cast<int>(exact_y) - 1);
           y <= std::min(fit.height - 1, static_cast<int>(exact_y) + 1); ++y)
        for (int x = std::max(0, static_cast<int>(exact_x) - 1);
             x <= std::min(fit.width - 1, static_cast<int>(exact_x) + 1); ++x)
          found |= scaled.at(x, y) == p.color;
      EXPECT_TRUE(found) << "the point at " << p.x << "," << p.y << " in colour " << int(p.color);
    }
  }
}

}  // namespace
}  // namespace platform
