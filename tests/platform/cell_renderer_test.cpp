#include "platform/cell_renderer.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/text_screen.h"
#include "platform/text_view.h"
#include "support/virtual_terminal.h"

namespace platform {
namespace {

void expect_shows(const test::VirtualTerminal& vt, const CellGrid& grid) {
  for (int r = 0; r < std::min(grid.rows(), vt.screen().rows()); ++r)
    for (int c = 0; c < std::min(grid.cols(), vt.screen().cols()); ++c)
      ASSERT_TRUE(looks_same(vt.screen().at(c, r), grid.at(c, r)))
          << "cell " << c << "," << r << " shows U+" << std::hex
          << static_cast<int>(vt.screen().at(c, r).glyph) << " wants U+"
          << static_cast<int>(grid.at(c, r).glyph);
}

CellGrid menu_like_screen() {
  TextScreen screen(80, 25);
  screen.textbackground(8);
  screen.clear();
  screen.textcolor(7);
  screen.write("  Laboratornaya rabota   2  \r\n");
  screen.write("                           1 - cpoint point1\r\n");
  screen.textcolor(0x80 | 14);
  screen.textbackground(1);
  screen.write("blinking yellow on blue \xb0\xdb\x01\r\n");
  CellGrid grid;
  view_text_screen(screen, grid);
  return grid;
}

TEST(CellRenderer, FirstFrameDrawsEverythingThenNothingIsResent) {
  CellGrid grid = menu_like_screen();
  CellRenderer renderer(ColorMode::truecolor);
  test::VirtualTerminal vt(80, 25);
  std::string out;
  renderer.render(grid, 80, 25, out);
  ASSERT_EQ(vt.feed(out), "");
  expect_shows(vt, grid);

  std::string again;
  renderer.render(grid, 80, 25, again);
  EXPECT_EQ(again, "");
}

TEST(CellRenderer, OneChangedCellCostsACursorMoveAndACharacter) {
  CellGrid grid = menu_like_screen();
  CellRenderer renderer(ColorMode::truecolor);
  test::VirtualTerminal vt(80, 25);
  std::string out;
  renderer.render(grid, 80, 25, out);
  ASSERT_EQ(vt.feed(out), "");

  grid.at(10, 2).glyph = U'X';  // in the pen the last frame ended with
  out.clear();
  renderer.render(grid, 80, 25, out);
  ASSERT_EQ(vt.feed(out), "");
  expect_shows(vt, grid);
  EXPECT_LE(out.size(), 12u) << out;
}

TEST(CellRenderer, ClipsToASmallerTerminal) {
  CellGrid grid = menu_like_screen();
  CellRenderer renderer(ColorMode::truecolor);
  test::VirtualTerminal vt(20, 2);
  std::string out;
  renderer.render(grid, 20, 2, out);
  ASSERT_EQ(vt.feed(out), "");
  expect_shows(vt, grid);
}

// Random changes on a small screen, many frames in a row: the terminal must always end up showing
// the grid, whatever mix of cursor moves, pen changes and erases the renderer chose, and whether
// it is told which rows changed or looks at all of them.
TEST(CellRenderer, RandomFramesAlwaysLandOnTheGrid) {
  std::mt19937 random(12345);
  const Rgb colors[] = {kTextModeColors[0], kTextModeColors[2], kTextModeColors[7],
                        kTextModeColors[14]};
  const char32_t glyphs[] = {U' ', U'a', U'\u2580', U'\u00e9', U' '};
  CellGrid grid(12, 5);
  CellRenderer renderer(ColorMode::truecolor);
  test::VirtualTerminal vt(12, 5);
  for (int frame = 0; frame < 300; ++frame) {
    int changes = std::uniform_int_distribution<int>(0, 20)(random);
    std::vector<bool> rows_changed(5, false);
    for (int k = 0; k < changes; ++k) {
      int row = std::uniform_int_distribution<int>(0, 4)(random);
      rows_changed[static_cast<std::size_t>(row)] = true;
      Cell& cell = grid.at(std::uniform_int_distribution<int>(0, 11)(random), row);
      cell =
          Cell{glyphs[random() % 5], colors[random() % 4], colors[random() % 4], random() % 7 == 0};
    }
    if (frame % 50 == 0) {
      renderer.invalidate();
    }
    if (frame % 7 == 0) renderer.forget_cursor_and_pen();
    std::string out;
    renderer.render(grid, 12, 5, out, frame % 2 ? &rows_changed : nullptr);
    ASSERT_EQ(vt.feed(out), "") << "frame " << frame;
    ASSERT_NO_FATAL_FAILURE(expect_shows(vt, grid)) << "frame " << frame;
  }
}

TEST(CellRenderer, CursorMovesLandWhereAsked) {
  CellRenderer renderer(ColorMode::truecolor);
  test::VirtualTerminal vt(80, 25);
  std::string out;
  renderer.render(CellGrid(80, 25), 80, 25, out);
  const int places[][2] = {{0, 0}, {5, 0}, {6, 0}, {0, 1}, {0, 3}, {79, 24}, {0, 24}, {3, 2}};
  for (const auto& p : places) {
    renderer.move_cursor(p[0], p[1], out);
    ASSERT_EQ(vt.feed(out), "");
    out.clear();
    EXPECT_EQ(vt.cursor_col(), p[0]);
    EXPECT_EQ(vt.cursor_row(), p[1]);
  }
}

}  // namespace
}  // namespace platform
