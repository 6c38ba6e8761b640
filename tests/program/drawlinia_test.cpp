/*
 * Tests the line routine through the pixels it plots. Most tests call line(), which runs drawlinia
 * on a fresh in-process PC and turns the recorded events back into coordinates. Those are held
 * against walks written out by hand, against general properties in expect_walk, and against a
 * second implementation that works in 16-bit values. The sign helper is tested directly at the
 * end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <sstream>

#include "demo.h"
#include "support/pc.h"

namespace {

struct Pixel {
  int x, y;
  bool operator==(const Pixel&) const = default;
  // std::set in expect_walk needs an ordering; x decides, and y breaks ties.
  bool operator<(const Pixel& o) const { return x != o.x ? x < o.x : y < o.y; }
};
using Pixels = std::vector<Pixel>;

// The line as plotted: the pixels of the recording, in order, all of them in colour 5.
Pixels line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  // One key is enough, as the routine waits once before it closes graphics.
  test::Pc pc({.keys = {" "}});
  drawlinia(x1, y1, x2, y2);
  Pixels pixels;
  for (const std::string& l : pc.trace("pixel")) {
    // Skips the six characters of "pixel ", so that "pixel 3 4 5" is read as 3, 4 and 5.
    std::istringstream in(l.substr(6));
    Pixel p{};
    int color = 0;
    in >> p.x >> p.y >> color;
    EXPECT_EQ(color, 5);
    pixels.push_back(p);
  }
  EXPECT_EQ(pc.trace("key"), std::vector<std::string>{"key 32"});
  EXPECT_EQ(pc.trace().back(), "text 80 25") << "graphics closed after the key";
  return pixels;
}

// Each step moves along one axis only, so a diagonal move takes two pixels. The first two cases
// join the same ends in opposite directions and differ in the middle: the sideways step comes late
// from either start. A line of no length plots its point twice.
TEST(Drawlinia, WorkedExamples) {
  struct Case {
    std::int16_t x1, y1, x2, y2;
    Pixels pixels;
  } cases[] = {
      {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {4, 1}}},
      {4, 1, 0, 0, {{4, 1}, {3, 1}, {2, 1}, {1, 1}, {1, 0}, {0, 0}}},
      {0, 0, 1, 4, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {1, 4}}},
      {0,
       0,
       7,
       3,
       {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {3, 1}, {4, 1}, {4, 2}, {5, 2}, {6, 2}, {6, 3}, {7, 3}}},
      {0, 0, 3, 3, {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3}}},
      {0, 0, 1, 1, {{0, 0}, {1, 0}, {1, 1}}},
      {0, 0, 5, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}},
      {0, 0, 0, 5, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}}},
      {0, 0, -4, -1, {{0, 0}, {-1, 0}, {-2, 0}, {-3, 0}, {-3, -1}, {-4, -1}}},
      {5, 5, 1, 3, {{5, 5}, {4, 5}, {4, 4}, {3, 4}, {2, 4}, {2, 3}, {1, 3}}},
      {2, 2, 2, 2, {{2, 2}, {2, 2}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(line(c.x1, c.y1, c.x2, c.y2), c.pixels)
        << "(" << c.x1 << "," << c.y1 << ") to (" << c.x2 << "," << c.y2 << ")";
}

void expect_walk(const Pixels& pixels, int x1, int y1, int x2, int y2) {
  std::size_t length =
      static_cast<std::size_t>(std::abs(x2 - x1)) + static_cast<std::size_t>(std::abs(y2 - y1));
  // The routine plots once before it tests for the end and once after the loop, hence 2 pixels
  // even for a length of 0. Otherwise there is one pixel for each step plus the start.
  ASSERT_EQ(pixels.size(), length == 0 ? 2 : length + 1);
  EXPECT_EQ(pixels.front(), (Pixel{x1, y1}));
  EXPECT_EQ(pixels.back(), (Pixel{x2, y2}));
  if (length == 0) return;
  for (std::size_t i = 1; i < pixels.size(); ++i)
    ASSERT_EQ(std::abs(pixels[i].x - pixels[i - 1].x) + std::abs(pixels[i].y - pixels[i - 1].y), 1)
        << "not 4-connected at pixel " << i;
  EXPECT_EQ(std::set<Pixel>(pixels.begin(), pixels.end()).size(), pixels.size()) << "a pixel twice";
}

TEST(Drawlinia, EveryDirectionIsAFourConnectedWalkToTheEnd) {
  // The ranges cover 361 deltas, including both axes, all diagonals and the single point. The
  // wrapper macro is needed because a failed ASSERT in expect_walk returns from that helper alone.
  for (int dx = -9; dx <= 9; ++dx)
    for (int dy = -9; dy <= 9; ++dy)
      ASSERT_NO_FATAL_FAILURE(expect_walk(
          line(3, 4, static_cast<std::int16_t>(3 + dx), static_cast<std::int16_t>(4 + dy)), 3, 4,
          3 + dx, 4 + dy))
          << "delta " << dx << "," << dy;
}

// The routine as the PC ran it, every value 16 bits wide. Inside the range where no value can
// overflow, the line must be the same pixel for pixel.
Pixels sixteen_bit_line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  using i16 = std::int16_t;
  auto sgn = [](int v) { return static_cast<i16>(v < 0 ? -1 : v > 0 ? 1 : 0); };
  i16 x = x1, y = y1;
  i16 dx = static_cast<i16>(std::abs(x2 - x1)), dy = static_cast<i16>(std::abs(y2 - y1));
  i16 sx = sgn(x2 - x1), sy = sgn(y2 - y1), cc = 0;
  // After this, dx is the longer side, and cc records that y is the axis it belongs to. Equal
  // sides also swap, yet the first step goes along x: from (0, 0) to (3, 3), e starts at 3, which
  // is not below dx, so the other branch moves x.
  if (dy >= dx) {
    std::swap(dx, dy);
    cc = 1;
  }
  // For (0, 0) to (4, 1), e starts at -2 and runs 0, 2, 4 while x goes to 3. At 4 it is no longer
  // below dx, so y steps and e drops to -4; one more x step reaches (4, 1).
  i16 e = static_cast<i16>(2 * dy - dx);
  Pixels out;
  for (i16 i = 1;;) {
    out.push_back({x, y});
    if (e < dx) {
      (cc ? y : x) = static_cast<i16>((cc ? y + sy : x + sx));
      e = static_cast<i16>(e + 2 * dy);
    } else {
      (cc ? x : y) = static_cast<i16>((cc ? x + sx : y + sy));
      e = static_cast<i16>(e - 2 * dx);
    }
    i = static_cast<i16>(i + 1);
    if (!(dx + dy >= i)) break;
  }
  out.push_back({x, y});
  return out;
}

TEST(Drawlinia, SameAsSixteenBitArithmeticWhereThatCannotOverflow) {
  // The fixed seed repeats the same 40 lines on every run, so a failure can be reproduced.
  std::mt19937 random(2024);
  std::uniform_int_distribution<int> coordinate(-5000, 5000);  // deltas up to 10000 < 32767 / 3
  for (int n = 0; n < 40; ++n) {
    auto x1 = static_cast<std::int16_t>(coordinate(random));
    auto y1 = static_cast<std::int16_t>(coordinate(random));
    auto x2 = static_cast<std::int16_t>(x1 + coordinate(random));
    auto y2 = static_cast<std::int16_t>(y1 + coordinate(random) / 7);
    if (n % 2) std::swap(x2, y2);
    ASSERT_EQ(line(x1, y1, x2, y2), sixteen_bit_line(x1, y1, x2, y2))
        << "(" << x1 << "," << y1 << ") to (" << x2 << "," << y2 << ")";
  }
}

TEST(Drawlinia, LinesOfSixteenBitExtremesEndOnTheirEndPoint) {
  // The deltas here reach 65535, which 16 bits cannot hold, so sixteen_bit_line is no reference
  // and only the walk is checked. The full diagonal has 131071 pixels.
  const std::int16_t lo = -32768, hi = 32767;
  struct Case {
    std::int16_t x1, y1, x2, y2;
  } cases[] = {
      {lo, lo, hi, hi}, {hi, lo, lo, hi}, {lo, 0, hi, 1}, {0, hi, 0, lo}, {hi, hi, lo, lo + 1}};
  for (const Case& c : cases)
    ASSERT_NO_FATAL_FAILURE(expect_walk(line(c.x1, c.y1, c.x2, c.y2), c.x1, c.y1, c.x2, c.y2))
        << "(" << c.x1 << "," << c.y1 << ") to (" << c.x2 << "," << c.y2 << ")";
}

TEST(Drawlinia, SignOfAnInteger) {
  EXPECT_EQ(sign(-32768), -1);
  EXPECT_EQ(sign(-1), -1);
  EXPECT_EQ(sign(0), 0);
  EXPECT_EQ(sign(1), 1);
  // This would be -1 if the argument were narrowed to 16 bits.
  EXPECT_EQ(sign(65535), 1);
}

}  // namespace
