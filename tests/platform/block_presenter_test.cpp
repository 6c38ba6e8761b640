#include "platform/block_presenter.h"

#include <gtest/gtest.h>

#include "support/virtual_terminal.h"

namespace platform {
namespace {

const Rgb kBrown = kTextModeColors[6];
const Rgb kMagenta = kTextModeColors[5];
const Rgb kGreen = kTextModeColors[2];

// A 16 × 8 screen on 8 × 2 cells: each half cell holds a block of 2 × 2 pixels.
Framebuffer small_picture() {
  Framebuffer fb(16, 8, kTextModeColors);
  fb.set_background(6);
  fb.put(3, 1, 5);   // in the upper half of cell (1, 0)
  fb.put(15, 7, 2);  // in the lower half of cell (7, 1)
  return fb;
}

TEST(BlockPresenter, EverySinglePixelShowsInItsBlock) {
  CellGrid grid;
  BlockPresenter::draw(small_picture(), 8, 2, grid);
  ASSERT_EQ(grid.cols(), 8);
  ASSERT_EQ(grid.rows(), 2);
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 8; ++c) {
      Cell want{U' ', kBrown, kBrown, false};
      if (c == 1 && r == 0) want = Cell{U'\u2580', kMagenta, kBrown, false};
      if (c == 7 && r == 1) want = Cell{U'\u2580', kBrown, kGreen, false};
      EXPECT_TRUE(looks_same(grid.at(c, r), want)) << "cell " << c << "," << r;
    }
  }
}

TEST(BlockPresenter, ALargerTerminalShowsPixelForHalfCellAndBlackAround) {
  CellGrid grid;
  BlockPresenter::draw(small_picture(), 20, 6, grid);  // room for 20 × 12 half cells
  EXPECT_TRUE(looks_same(grid.at(3, 0), Cell{U'\u2580', kBrown, kMagenta, false}));
  EXPECT_TRUE(looks_same(grid.at(15, 3), Cell{U'\u2580', kBrown, kGreen, false}));
  EXPECT_TRUE(looks_same(grid.at(16, 0), Cell{U' ', {}, Rgb{0, 0, 0}, false}));
  EXPECT_TRUE(looks_same(grid.at(0, 4), Cell{U' ', {}, Rgb{0, 0, 0}, false}));
}

TEST(BlockPresenter, TheBytesItSendsShowTheCells) {
  Framebuffer fb = small_picture();
  BlockPresenter presenter(TerminalTraits{ColorMode::truecolor});
  test::VirtualTerminal vt(8, 2);
  std::string out;
  presenter.present(fb, TerminalSize{8, 2}, out);
  ASSERT_EQ(vt.feed(out), "");
  CellGrid grid;
  BlockPresenter::draw(fb, 8, 2, grid);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 8; ++c) EXPECT_TRUE(looks_same(vt.screen().at(c, r), grid.at(c, r)));

  // The same frame again sends nothing; one new pixel sends little.
  out.clear();
  presenter.present(fb, TerminalSize{8, 2}, out);
  EXPECT_EQ(out, "");
  fb.put(8, 0, 5);
  presenter.present(fb, TerminalSize{8, 2}, out);
  ASSERT_EQ(vt.feed(out), "");
  EXPECT_TRUE(looks_same(vt.screen().at(4, 0), Cell{U'\u2580', kMagenta, kBrown, false}));
  EXPECT_LT(out.size(), 60u);
}

}  // namespace
}  // namespace platform
