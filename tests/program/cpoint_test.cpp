/*
 * Checks the point class at three levels: its raw memory, the storing and swapping of its values,
 * and its drawing on an in-process PC. The first three tests need no graphics at all. The drawing
 * test installs a PC, starts graphics through the library calls, and then looks at both the
 * recorded events and the framebuffer.
 */
#include "cpoint.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

#include "platform/graphics.h"
#include "support/pc.h"

namespace {

// The point as the PC holds it: three 16-bit members, x, y, colour, in that order, and nothing
// else: no table of virtual functions, no destructor of its own.
TEST(Cpoint, IsThreeSixteenBitMembersInOrder) {
  static_assert(sizeof(cpoint) == 6);
  static_assert(!std::is_polymorphic_v<cpoint>);
  static_assert(std::is_trivially_destructible_v<cpoint>);
  static_assert(std::is_trivially_copyable_v<cpoint>);
  cpoint p(-2, 300, 7);
  std::int16_t raw[3];
  std::memcpy(raw, &p, sizeof raw);
  EXPECT_EQ(raw[0], -2);
  EXPECT_EQ(raw[1], 300);
  EXPECT_EQ(raw[2], 7);
}

TEST(Cpoint, ConstructorsSettersAndGettersStoreValuesUnchanged) {
  cpoint three(20, 20, 4);
  EXPECT_EQ(three.getx(), 20);
  EXPECT_EQ(three.gety(), 20);
  EXPECT_EQ(three.getcolor(), 4);

  cpoint two(5, -6);
  EXPECT_EQ(two.getx(), 5);
  EXPECT_EQ(two.gety(), -6);

  // All 64 ordered pairs are tried, so the ends of the 16-bit range meet each other, zero and both
  // signs; a setter that clamped a value would be caught.
  const std::int16_t values[] = {0, -1, 1, -32768, 32767, 640, 480, -640};
  for (std::int16_t a : values) {
    for (std::int16_t b : values) {
      cpoint p(1, 2, 3);
      p.setxy(a, b);
      EXPECT_EQ(p.getx(), a);
      EXPECT_EQ(p.gety(), b);
      EXPECT_EQ(p.getcolor(), 3) << "setxy left the colour alone";
      p.setcolor(a);
      EXPECT_EQ(p.getcolor(), a);
      EXPECT_EQ(p.getx(), a) << "setcolor left the position alone";
      EXPECT_EQ(p.gety(), b);
    }
  }
}

TEST(Cpoint, SwapxyMirrorsAcrossTheDiagonal) {
  struct Case {
    std::int16_t x, y;
  } cases[] = {{110, 210}, {7, 7}, {-32768, 32767}, {0, -1}};
  for (const Case& c : cases) {
    cpoint p(c.x, c.y, 2);
    p.swapxy();
    EXPECT_EQ(p.getx(), c.y);
    EXPECT_EQ(p.gety(), c.x);
    EXPECT_EQ(p.getcolor(), 2);
    // The second swap must undo the first: (110, 210) becomes (210, 110) and then (110, 210)
    // again.
    p.swapxy();
    EXPECT_EQ(p.getx(), c.x);
    EXPECT_EQ(p.gety(), c.y);
  }
}

TEST(Cpoint, DrawPlotsOnePixelAndChangesNothing) {
  // This has to come before initgraph, because its constructor installs the machine and puts the
  // driver file in place.
  test::Pc pc;
  std::int16_t driver = 0, mode = 0;
  initgraph(&driver, &mode, "");
  ASSERT_EQ(graphresult(), 0);
  cpoint p(110, 210, 5);
  p.draw();
  p.draw();
  cpoint off(-5, 700, 2);
  off.draw();  // off the screen: handed on, not drawn
  EXPECT_EQ(p.getx(), 110);
  EXPECT_EQ(p.gety(), 210);
  EXPECT_EQ(p.getcolor(), 5);
  EXPECT_EQ(pc.trace("pixel"),
            (std::vector<std::string>{"pixel 110 210 5", "pixel 110 210 5", "pixel -5 700 2"}));
  // Two draws on the same spot leave colour 5, so a pixel is overwritten; combining by
  // exclusive-or would have left 0.
  EXPECT_EQ(pc.machine().framebuffer()->at(110, 210), 5);
  closegraph();
}

}  // namespace
