// The graphics library when the heap runs out: -5, and still uninitialised.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/graphics.h"
#include "support/heap_probe.h"
#include "support/pc.h"

namespace {

TEST(GraphicsMemory, NoRoomForTheDriverOrTheScreenIsMinusFive) {
  // The driver file's image (under 1 KiB) and the 300 KiB of video memory are both asked for
  // without throwing: failing either gives -5.
  for (std::size_t min_size : {std::size_t{64}, std::size_t{100'000}}) {
    test::Pc pc;
    test::heap::fail_nothrow_allocations(min_size, SIZE_MAX);
    std::int16_t driver = 0, mode = 0;
    initgraph(&driver, &mode, "");
    test::heap::stop_failing();
    EXPECT_EQ(driver, -5) << min_size;
    EXPECT_EQ(graphresult(), -5);
    EXPECT_EQ(pc.machine().framebuffer(), nullptr);
    EXPECT_STREQ(grapherrormsg(-5), "Not enough memory to load driver");
    // The heap back, the next start works.
    initgraph(&driver, &mode, "");
    EXPECT_EQ(graphresult(), 0);
    closegraph();
  }
}

}  // namespace
