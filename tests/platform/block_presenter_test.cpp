#include "platform/presenters/block_presenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "support/pictures.h"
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

// A larger terminal: as large as fits in half cells, at a whole factor, centred, black around.
TEST(BlockPresenter, ALargerTerminalShowsThePictureCentredAndEnlarged) {
  const Rgb kBlack{};
  struct Probe {
    int col, row;
    Cell cell;
  };
  struct Case {
    const char* name;
    int cols, rows;
    std::vector<Probe> probes;
  } cases[] = {
      // 16 × 8 at its own size, from half cell (2, 2): pixel (3, 1) is the lower half of (5, 1).
      {"own_size",
       20,
       6,
       {{5, 1, {U'\u2580', kBrown, kMagenta, false}},
        {17, 4, {U'\u2580', kBrown, kGreen, false}},
        {2, 1, {U' ', kBrown, kBrown, false}},
        {2, 0, {U' ', kBlack, kBlack, false}},
        {18, 1, {U' ', kBlack, kBlack, false}},
        {2, 5, {U' ', kBlack, kBlack, false}}}},
      // Twice as large, 32 × 16, from half cell (4, 2): pixel (3, 1) is cells (10..11, 2).
      {"twice",
       40,
       10,
       {{10, 2, {U' ', kMagenta, kMagenta, false}},
        {11, 2, {U' ', kMagenta, kMagenta, false}},
        {12, 2, {U' ', kBrown, kBrown, false}},
        {34, 8, {U' ', kGreen, kGreen, false}},
        {35, 8, {U' ', kGreen, kGreen, false}},
        {36, 8, {U' ', kBlack, kBlack, false}},
        {3, 1, {U' ', kBlack, kBlack, false}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellGrid grid;
    BlockPresenter::draw(small_picture(), c.cols, c.rows, grid);
    for (const Probe& p : c.probes)
      EXPECT_TRUE(looks_same(grid.at(p.col, p.row), p.cell)) << "cell " << p.col << "," << p.row;
  }
}

// On the terminal's usual 80 × 25 the picture of the ten-point demonstrations is reduced almost
// ten times, and still shows each of its thirty points.
TEST(BlockPresenter, EveryPointOfTheDemonstrationsShowsOnEightyColumns) {
  CellGrid grid;
  BlockPresenter::draw(test::item_three_picture(), 80, 25, grid);
  int magenta = 0, green = 0;
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) {
      const Cell& cell = grid.at(c, r);
      const Rgb upper = cell.glyph == U' ' ? cell.bg : cell.fg;
      for (const Rgb& half : {upper, cell.bg}) {
        magenta += half == kMagenta;
        green += half == kGreen;
      }
    }
  }
  EXPECT_EQ(magenta, 10);
  EXPECT_EQ(green, 20);
}

// Where the terminal tells its cells' pixels, the picture keeps the PC's 4 : 3 on the screen
// whatever their shape; cells of 8 × 16 (also what is assumed when it tells nothing) are square in
// half blocks. Blank cells, a pixel row band each, keep it too.
TEST(BlockPresenter, ThePictureKeepsItsProportionsOnCellsOfAnyShape) {
  struct Case {
    const char* name;
    int cols, rows;
    CellSize cell;
    bool half_blocks;
  } cases[] = {
      {"xterm", 80, 24, {6, 13}, true},       {"sakura", 80, 24, {10, 25}, true},
      {"kitty", 71, 20, {9, 20}, true},       {"assumed", 80, 24, {8, 16}, true},
      {"wide_cells", 80, 24, {12, 13}, true}, {"blank_cells", 80, 24, {6, 13}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellGrid grid;
    BlockPresenter::draw(test::item_three_picture(),
                         BlockPresenter::Layout{c.cols, c.rows, c.cell, c.half_blocks}, grid);
    // The brown units: their extent, in the terminal's pixels.
    const int units = c.half_blocks ? 2 : 1;
    int left = c.cols, right = -1, top = c.rows * units, bottom = -1;
    for (int r = 0; r < c.rows; ++r) {
      for (int col = 0; col < c.cols; ++col) {
        const Cell& cell = grid.at(col, r);
        const Rgb halves[] = {cell.glyph == U' ' ? cell.bg : cell.fg, cell.bg};
        for (int h = 0; h < units; ++h) {
          if (halves[h] == Rgb{}) continue;
          left = std::min(left, col);
          right = std::max(right, col);
          top = std::min(top, r * units + h);
          bottom = std::max(bottom, r * units + h);
        }
      }
    }
    ASSERT_GE(right, 0);
    const double width_px = (right - left + 1) * c.cell.width_px;
    const double height_px = (bottom - top + 1) * c.cell.height_px / static_cast<double>(units);
    EXPECT_NEAR(width_px / height_px, 4.0 / 3.0, 0.04) << width_px << " x " << height_px;
    // As large as it fits, in the middle.
    EXPECT_TRUE(right - left + 1 == c.cols || bottom - top + 1 >= c.rows * units - 1);
    EXPECT_LE(std::abs(left - (c.cols - 1 - right)), 1);
  }
}

// In a character set without the half blocks, the picture is blank cells in colour: one PC pixel
// row band a cell, no character beyond ASCII written, every point of the picture still there.
TEST(BlockPresenter, WithoutHalfBlocksThePictureIsBlankCells) {
  TerminalTraits traits{ColorMode::truecolor};
  traits.charset = Charset::ascii;
  BlockPresenter presenter(traits);
  std::string out;
  presenter.present(test::item_three_picture(), TerminalSize{80, 24, 480, 312}, {}, out);
  for (unsigned char byte : out) ASSERT_LT(byte, 0x80) << "a byte beyond ASCII";
  test::VirtualTerminal vt(80, 24);
  ASSERT_EQ(vt.feed(out), "");
  int magenta = 0, green = 0;
  for (int r = 0; r < 24; ++r) {
    for (int c = 0; c < 80; ++c) {
      const Cell& cell = vt.screen().at(c, r);
      EXPECT_TRUE(cell.glyph == U' ' || cell.glyph == 0) << "cell " << c << "," << r;
      magenta += looks_same(cell, Cell{U' ', kMagenta, kMagenta, false});
      green += looks_same(cell, Cell{U' ', kGreen, kGreen, false});
    }
  }
  EXPECT_EQ(magenta, 10);
  EXPECT_EQ(green, 20);
}

TEST(BlockPresenter, TheBytesItSendsShowTheCells) {
  Framebuffer fb = small_picture();
  BlockPresenter presenter(TerminalTraits{ColorMode::truecolor});
  test::VirtualTerminal vt(8, 2);
  std::string out;
  presenter.present(fb, TerminalSize{8, 2}, {}, out);
  ASSERT_EQ(vt.feed(out), "");
  CellGrid grid;
  BlockPresenter::draw(fb, 8, 2, grid);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 8; ++c) EXPECT_TRUE(looks_same(vt.screen().at(c, r), grid.at(c, r)));

  // The same frame again sends nothing; one new pixel sends little.
  out.clear();
  presenter.present(fb, TerminalSize{8, 2}, {}, out);
  EXPECT_EQ(out, "");
  fb.put(8, 0, 5);
  presenter.present(fb, TerminalSize{8, 2}, {}, out);
  ASSERT_EQ(vt.feed(out), "");
  EXPECT_TRUE(looks_same(vt.screen().at(4, 0), Cell{U'\u2580', kMagenta, kBrown, false}));
  EXPECT_LT(out.size(), 60u);
}

}  // namespace
}  // namespace platform
