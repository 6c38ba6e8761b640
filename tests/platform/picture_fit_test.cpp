// The PC's picture in a window: the scale and place it is given, and its pixels scaled there,
// against the plain rule worked out here pixel by pixel: enlarged, the nearest pixel; reduced,
// the first drawn pixel of a block, so that no point of a picture is lost.
#include "platform/models/video/picture_fit.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace platform {

void PrintTo(const PixelRect& r, std::ostream* os) {
  *os << r.width << " x " << r.height << " at (" << r.x << ", " << r.y << ")";
}

namespace {

struct FitCase {
  const char* name;
  PictureSize picture;
  int window_width, window_height;
  PixelRect place;
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class PictureFit : public testing::TestWithParam<FitCase> {};

TEST_P(PictureFit, IsTheLargestWholeScaleCentred) {
  const FitCase& c = GetParam();
  EXPECT_EQ(fit_picture(c.picture, c.window_width, c.window_height), c.place);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PictureFit,
    testing::Values(
        FitCase{"text_at_its_size", {720, 400}, 720, 400, {0, 0, 720, 400}},
        FitCase{"text_in_the_starting_window", {720, 400}, 720, 480, {0, 40, 720, 400}},
        FitCase{"graphics_in_the_starting_window", {640, 480}, 720, 480, {40, 0, 640, 480}},
        FitCase{"scale_two", {720, 400}, 1440, 960, {0, 80, 1440, 800}},
        FitCase{"scale_two_not_reached", {720, 400}, 1439, 2000, {359, 800, 720, 400}},
        FitCase{"scale_three_wide_window", {640, 480}, 4000, 1440, {1040, 0, 1920, 1440}},
        FitCase{"too_narrow", {720, 400}, 360, 400, {0, 100, 360, 200}},
        FitCase{"too_low", {640, 480}, 1000, 240, {340, 0, 320, 240}},
        FitCase{"no_window", {640, 480}, 0, 0, {0, 0, 0, 0}}),
    [](const testing::TestParamInfo<FitCase>& info) { return info.param.name; });

TEST(PictureFit, EgaFillsTheMonitorAsVgaDoes) {
  EXPECT_EQ(shown_size(640, 350), (PictureSize{640, 480}));
  EXPECT_EQ(shown_size(640, 480), (PictureSize{640, 480}));
  EXPECT_EQ(shown_size(720, 400), (PictureSize{720, 400}));
}

ScreenImage numbered_image(int width, int height) {
  ScreenImage image;
  image.width_px = width;
  image.height_px = height;
  image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.pixels[y * width + x] = (x * 3 + y * 7) % 16;
  return image;
}

constexpr std::array<std::uint32_t, 16> kColors = {100, 101, 102, 103, 104, 105, 106, 107,
                                                   108, 109, 110, 111, 112, 113, 114, 115};
constexpr std::uint32_t kUntouched = 7;

struct ScaleCase {
  const char* name;
  int width, height;  // the picture
  PixelRect place;
  PixelRect source;  // the part drawn
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class PictureScale : public testing::TestWithParam<ScaleCase> {};

// The source pixels a destination pixel shows in one direction: its nearest one, enlarged; its
// block, reduced, the blocks side by side.
std::pair<int, int> block(int d, int dest_size, int source_size) {
  const int begin = d * source_size / dest_size;
  if (dest_size >= source_size) return {begin, begin + 1};
  return {begin, (d + 1) * source_size / dest_size};
}

// Each destination pixel of the part shows the first drawn pixel of its block (the leftmost
// column first, from the top), or the background; nothing else is written. Onto a place that
// shows the background already, as a surface filled first, only the other pixels are written.
TEST_P(PictureScale, IsTheFirstDrawnPixelOfItsBlock) {
  const ScaleCase& c = GetParam();
  ScreenImage numbered = numbered_image(c.width, c.height);
  ScreenImage runs = numbered;  // runs of background among the numbers, as in a picture
  for (int y = 0; y < c.height; y += 3)
    std::fill_n(runs.pixels.begin() + static_cast<std::ptrdiff_t>(y) * c.width, c.width / 2, 0);
  const int window_width = c.place.x + c.place.width + 3;
  const int window_height = c.place.y + c.place.height + 2;
  for (auto [image, background_shown] :
       {std::pair{&numbered, false}, std::pair{&runs, false}, std::pair{&runs, true}}) {
    SCOPED_TRACE(std::string(image == &runs ? "runs of background" : "numbers") +
                 (background_shown ? ", onto the background" : ""));
    auto in_place = [&](int x, int y) {
      const int dx = x - c.place.x, dy = y - c.place.y;
      return dx >= 0 && dx < c.place.width && dy >= 0 && dy < c.place.height;
    };
    std::vector<std::uint32_t> window(static_cast<std::size_t>(window_width * window_height));
    for (int y = 0; y < window_height; ++y)
      for (int x = 0; x < window_width; ++x)
        window[y * window_width + x] = background_shown && in_place(x, y) ? kColors[0] : kUntouched;
    draw_scaled(*image, kColors, c.place, c.source, window.data(), window_width, background_shown);
    int wrong = 0;
    for (int y = 0; y < window_height; ++y) {
      for (int x = 0; x < window_width; ++x) {
        std::uint32_t want = background_shown && in_place(x, y) ? kColors[0] : kUntouched;
        int dx = x - c.place.x, dy = y - c.place.y;
        if (in_place(x, y)) {
          auto [left, right] = block(dx, c.place.width, c.width);
          auto [top, bottom] = block(dy, c.place.height, c.height);
          bool meets = left < c.source.x + c.source.width && right > c.source.x &&
                       top < c.source.y + c.source.height && bottom > c.source.y;
          if (meets) {
            want = kColors[0];
            for (int sx = right - 1; sx >= left; --sx)
              for (int sy = bottom - 1; sy >= top; --sy)
                if (image->pixels[sy * c.width + sx] != 0)
                  want = kColors[image->pixels[sy * c.width + sx]];
          }
        }
        wrong += window[y * window_width + x] != want;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
  PixelRect written = scaled_rect(numbered, c.place, c.source);
  EXPECT_GE(written.x, c.place.x);
  EXPECT_LE(written.x + written.width, c.place.x + c.place.width);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PictureScale,
    testing::Values(ScaleCase{"scale_one", 72, 40, {0, 4, 72, 40}, {0, 0, 72, 40}},
                    ScaleCase{"scale_two", 72, 40, {0, 8, 144, 80}, {0, 0, 72, 40}},
                    ScaleCase{"scale_three_offset", 16, 12, {5, 0, 48, 36}, {0, 0, 16, 12}},
                    ScaleCase{"ega_rows_taller", 64, 35, {4, 0, 64, 48}, {0, 0, 64, 35}},
                    ScaleCase{"ega_scale_two", 64, 35, {0, 0, 128, 96}, {0, 0, 64, 35}},
                    ScaleCase{"half", 72, 40, {0, 10, 36, 20}, {0, 0, 72, 40}},
                    ScaleCase{"reduced_by_one_point_six", 72, 40, {2, 3, 45, 25}, {0, 0, 72, 40}},
                    ScaleCase{"reduced_by_two_point_four", 64, 48, {1, 0, 26, 20}, {0, 0, 64, 48}},
                    ScaleCase{"ega_narrower_but_taller", 64, 35, {0, 0, 60, 45}, {0, 0, 64, 35}},
                    ScaleCase{"only_a_part", 72, 40, {1, 2, 144, 80}, {9, 13, 9, 2}},
                    ScaleCase{"a_part_of_ega", 64, 35, {0, 0, 128, 96}, {10, 20, 5, 3}},
                    ScaleCase{"a_part_reduced", 72, 40, {0, 0, 30, 17}, {9, 13, 9, 2}},
                    ScaleCase{"one_pixel_reduced", 72, 40, {0, 0, 27, 15}, {40, 21, 1, 1}}),
    [](const testing::TestParamInfo<ScaleCase>& info) { return info.param.name; });

// Item 3's thirty points on the brown background, in windows smaller than the picture and in
// one that holds it twice: each point shows in its own colour where it belongs, at one pixel
// when reduced (the next point is ten pixels away) and at a square of the scale when enlarged,
// and nothing else shows but the background.
TEST(PictureScale, EveryDrawnPixelKeepsItsColour) {
  ScreenImage item_three;
  item_three.width_px = 640;
  item_three.height_px = 480;
  item_three.pixels.assign(std::size_t{640} * 480, 0);
  struct Point {
    int x, y;
    std::uint8_t colour;
  };
  std::vector<Point> points;
  for (int i = 0; i < 10; ++i) {
    points.push_back({100 + 20 * i, 200 + 20 * i, 5});
    points.push_back({110 + 20 * i, 210 + 20 * i, 2});
    points.push_back({210 + 20 * i, 110 + 20 * i, 2});
  }
  for (const Point& p : points) item_three.pixels[p.y * 640 + p.x] = p.colour;

  for (auto [window_width, window_height] :
       {std::pair{400, 300}, {1000, 300}, {320, 200}, {300, 900}, {639, 479}, {1300, 970}}) {
    SCOPED_TRACE(std::to_string(window_width) + " x " + std::to_string(window_height));
    const PixelRect place = fit_picture({640, 480}, window_width, window_height);
    const int scale = std::max(1, place.width / 640);
    std::vector<std::uint32_t> window(static_cast<std::size_t>(window_width * window_height),
                                      kUntouched);
    draw_scaled(item_three, kColors, place, {0, 0, 640, 480}, window.data(), window_width);
    int magenta = 0, green = 0, other = 0;
    for (std::uint32_t pixel : window) {
      magenta += pixel == kColors[5];
      green += pixel == kColors[2];
      other +=
          pixel != kColors[5] && pixel != kColors[2] && pixel != kColors[0] && pixel != kUntouched;
    }
    EXPECT_EQ(magenta, 10 * scale * scale);
    EXPECT_EQ(green, 20 * scale * scale);
    EXPECT_EQ(other, 0);
    for (const Point& p : points) {
      // Where the point lands, give or take the pixel its block rounds to.
      const int x = place.x + p.x * place.width / 640, y = place.y + p.y * place.height / 480;
      bool found = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          found = found || window[(y + dy) * window_width + x + dx] == kColors[p.colour];
      EXPECT_TRUE(found) << "the point at " << p.x << ", " << p.y;
    }
  }
}

TEST(PictureChange, IsTheRectangleOfWhatDiffers) {
  ScreenImage before = numbered_image(72, 40);
  ScreenImage after = before;
  EXPECT_EQ(changed_rect(before, after).width, 0);
  after.pixels[5 * 72 + 9] ^= 1;
  after.pixels[6 * 72 + 3] ^= 1;
  after.pixels[8 * 72 + 11] ^= 1;
  EXPECT_EQ(changed_rect(before, after), (PixelRect{3, 5, 9, 4}));
  ScreenImage recoloured = before;
  recoloured.palette[3] = {1, 2, 3};
  EXPECT_EQ(changed_rect(before, recoloured), (PixelRect{0, 0, 72, 40}));
  EXPECT_EQ(changed_rect(numbered_image(64, 35), before), (PixelRect{0, 0, 72, 40}));
}

}  // namespace
}  // namespace platform
