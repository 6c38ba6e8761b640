#include "platform/scaling.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Scaling, TheLargestIntegerScaleThatFits) {
  struct Case {
    int room_w, room_h;
    Fit fit;
  } cases[] = {
      {1920, 1080, {2, 1}}, {640, 480, {1, 1}}, {1279, 2000, {1, 1}}, {3000, 1500, {3, 1}},
      {639, 480, {1, 2}},   {320, 240, {1, 2}}, {300, 200, {1, 3}},   {1, 1, {1, 640}},
  };
  for (const Case& c : cases) {
    Fit fit = fit_picture(640, 480, c.room_w, c.room_h);
    EXPECT_EQ(fit.up, c.fit.up) << c.room_w << "x" << c.room_h;
    EXPECT_EQ(fit.down, c.fit.down) << c.room_w << "x" << c.room_h;
  }
}

// Reduced, every single drawn pixel still shows in its block; enlarged, each pixel is a square.
TEST(Scaling, NoDrawnPixelIsLost) {
  Framebuffer fb(640, 350, kTextModeColors);
  const int points[][3] = {{0, 0, 5}, {639, 349, 2}, {100, 200, 4}, {101, 200, 9}, {333, 7, 15}};
  for (const auto& p : points) fb.put(p[0], p[1], p[2]);
  for (int down : {2, 3, 7, 640}) {
    IndexImage image = scale_picture(fb, Fit{1, down});
    EXPECT_EQ(image.width, (640 + down - 1) / down);
    EXPECT_EQ(image.height, (350 + down - 1) / down);
    for (const auto& p : points) EXPECT_NE(image.at(p[0] / down, p[1] / down), 0) << down;
    int set = 0;
    for (std::uint8_t v : image.pixels) set += v != 0;
    EXPECT_LE(set, 5);
  }
  IndexImage big = scale_picture(fb, Fit{3, 1});
  ASSERT_EQ(big.width, 1920);
  for (int dy = 0; dy < 3; ++dy)
    for (int dx = 0; dx < 3; ++dx) EXPECT_EQ(big.at(300 + dx, 600 + dy), 4);
  EXPECT_EQ(big.at(303, 600), 9);
}

}  // namespace
}  // namespace platform
