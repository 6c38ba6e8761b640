#include "platform/models/terminal/cell_renderer.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/models/terminal/text_view.h"
#include "platform/models/text/text_screen.h"
#include "support/virtual_terminal.h"

namespace platform {
namespace {

// The two kinds of terminal: erases paint in the pen's background, or in the terminal's own.
struct Kind {
  const char* name;
  TerminalTraits traits;
  test::VirtualTerminal::Kind terminal;
};
const Kind kKinds[] = {
    {"erases in colour, 24-bit", {ColorMode::truecolor, true}, {true, true}},
    {"erases in its own colours, 16 colours", {ColorMode::ansi16, false}, {false, true}},
};

void expect_shows(const test::VirtualTerminal& vt, const CellGrid& grid) {
  for (int r = 0; r < std::min(grid.rows(), vt.screen().rows()); ++r)
    for (int c = 0; c < std::min(grid.cols(), vt.screen().cols()); ++c)
      ASSERT_TRUE(looks_same(vt.screen().at(c, r), grid.at(c, r)))
          << "cell " << c << "," << r << " shows U+" << std::hex
          << static_cast<int>(vt.screen().at(c, r).glyph) << " on "
          << static_cast<int>(vt.screen().at(c, r).bg.r) << ","
          << static_cast<int>(vt.screen().at(c, r).bg.g) << " wants U+"
          << static_cast<int>(grid.at(c, r).glyph);
}

CellGrid view(const TextScreen& screen) {
  CellGrid grid;
  view_text_screen(screen, grid);
  return grid;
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
  return view(screen);
}

TEST(CellRenderer, FirstFrameDrawsEverythingThenNothingIsResent) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    CellGrid grid = menu_like_screen();
    CellRenderer renderer(kind.traits);
    test::VirtualTerminal vt(80, 25, kind.terminal);
    std::string out;
    renderer.render(grid, 80, 25, out);
    ASSERT_EQ(vt.feed(out), "");
    expect_shows(vt, grid);

    std::string again;
    renderer.render(grid, 80, 25, again);
    EXPECT_EQ(again, "");
  }
}

TEST(CellRenderer, OneChangedCellCostsACursorMoveAndACharacter) {
  CellGrid grid = menu_like_screen();
  CellRenderer renderer(kKinds[0].traits);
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

// Between two words a blank is written, not skipped: one byte against a three-byte cursor move.
// Longer gaps are skipped, and rows are reached by the shortest way.
TEST(CellRenderer, EachGapTakesTheShorterOfBlanksAndAMove) {
  TextScreen screen(80, 25);
  screen.write("a b  c   d    e\r\n\r\n    f");
  CellRenderer renderer(kKinds[0].traits);
  std::string out;
  renderer.render(view(screen), 80, 25, out);
  EXPECT_EQ(out,
            "\x1b[0;38;2;170;170;170;48;2;0;0;0m\x1b[H\x1b[2J"
            "a b  c   d\x1b[4Ce\x1b[3;5Hf");
}

// Some terminals draw the cursor in the colour of the cell under it: the cells an erase leaves
// take the foreground of the blanks they stand for, never one of their own.
TEST(CellRenderer, ErasedCellsTakeTheForegroundOfTheirBlanks) {
  TextScreen screen(20, 3);
  screen.textcolor(2);
  screen.clear();
  screen.write("green\r\n");
  screen.textcolor(7);
  screen.write("grey, then erased:");
  CellRenderer renderer(kKinds[0].traits);
  test::VirtualTerminal vt(20, 3);
  std::string out;
  renderer.render(view(screen), 20, 3, out);
  ASSERT_EQ(vt.feed(out), "");
  for (int c = 0; c < 20; ++c) EXPECT_EQ(vt.screen().at(c, 2).fg, kTextModeColors[2]) << c;

  screen.textcolor(14);
  screen.textbackground(1);
  screen.clear();
  out.clear();
  renderer.render(view(screen), 20, 3, out);
  ASSERT_EQ(vt.feed(out), "");
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 20; ++c) EXPECT_EQ(vt.screen().at(c, r).fg, kTextModeColors[14]) << c;
}

TEST(CellRenderer, ClipsToASmallerTerminal) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    CellGrid grid = menu_like_screen();
    CellRenderer renderer(kind.traits);
    test::VirtualTerminal vt(20, 2, kind.terminal);
    std::string out;
    renderer.render(grid, 20, 2, out);
    ASSERT_EQ(vt.feed(out), "");
    expect_shows(vt, grid);
  }
}

// Random changes on a small screen, many frames in a row: the terminal must always end up showing
// the grid, whatever mix of cursor moves, rewritten gaps, pen changes and erases the renderer
// chose, on either kind of terminal.
TEST(CellRenderer, RandomFramesAlwaysLandOnTheGrid) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    std::mt19937 random(12345);
    const Rgb colors[] = {kTextModeColors[0], kTextModeColors[2], kTextModeColors[7],
                          kTextModeColors[14]};
    const char32_t glyphs[] = {U' ', U'a', U'\u2580', U'\u00e9', U' ', U'\u00A0'};
    CellGrid grid(12, 5);
    CellRenderer renderer(kind.traits);
    test::VirtualTerminal vt(12, 5, kind.terminal);
    for (int frame = 0; frame < 300; ++frame) {
      int changes = std::uniform_int_distribution<int>(0, 20)(random);
      for (int k = 0; k < changes; ++k) {
        Cell& cell = grid.at(std::uniform_int_distribution<int>(0, 11)(random),
                             std::uniform_int_distribution<int>(0, 4)(random));
        cell = Cell{glyphs[random() % 6], colors[random() % 4], colors[random() % 4],
                    random() % 7 == 0};
      }
      if (frame % 50 == 0) renderer.invalidate();
      if (frame % 7 == 0) renderer.forget_cursor_and_pen();
      if (frame % 5 == 0) renderer.forget_cursor();
      std::string out;
      renderer.render(grid, 12, 5, out);
      ASSERT_EQ(vt.feed(out), "") << "frame " << frame;
      ASSERT_NO_FATAL_FAILURE(expect_shows(vt, grid)) << "frame " << frame;
    }
  }
}

// A grid smaller than the terminal, as the PC's 80 × 25 on a larger one: beyond it the terminal
// shows the border's cell, drawn but never stored, whatever the erase of a cleared screen
// painted. Frames of runs of colour, as pictures are, and the odd point in them, change row by
// row and cell by cell; the renderer erases runs, writes blanks or points, and the terminal
// must always end up showing the grid and the border, on either kind of terminal, with the
// cursor shown or hidden.
TEST(CellRenderer, RunsOfColourAndTheBorderBeyondAlwaysLandOnTheTerminal) {
  const Cell border{U' ', kTextModeColors[7], kTextModeColors[0], false};
  for (const Kind& kind : kKinds) {
    for (bool cursor_shown : {true, false}) {
      for (auto [term_cols, term_rows] : {std::pair{12, 5}, std::pair{19, 8}}) {
        SCOPED_TRACE(std::string(kind.name) + (cursor_shown ? ", cursor shown, " : ", hidden, ") +
                     std::to_string(term_cols) + " x " + std::to_string(term_rows));
        std::mt19937 random(99);
        const Rgb colors[] = {kTextModeColors[0], kTextModeColors[6], kTextModeColors[1]};
        auto color = [&] { return colors[random() % 3]; };
        CellGrid grid(12, 5);
        CellRenderer renderer(kind.traits, Surroundings{border, cursor_shown});
        test::VirtualTerminal vt(term_cols, term_rows, kind.terminal);
        for (int frame = 0; frame < 200; ++frame) {
          // A row anew as runs of one colour; a few points anywhere.
          const int row = static_cast<int>(random() % 5);
          for (int c = 0; c < 12;) {
            const Rgb run = color();
            for (int end = std::min(12, c + 1 + static_cast<int>(random() % 9)); c < end; ++c)
              grid.at(c, row) = Cell{U' ', color(), run, false};
          }
          for (int k = static_cast<int>(random() % 4); k > 0; --k)
            grid.at(static_cast<int>(random() % 12), static_cast<int>(random() % 5)) =
                Cell{U'\u2580', color(), color(), false};
          if (frame % 40 == 0) renderer.invalidate();
          if (frame % 9 == 0) renderer.forget_cursor_and_pen();
          std::string out;
          renderer.render(grid, term_cols, term_rows, out);
          ASSERT_EQ(vt.feed(out), "") << "frame " << frame;
          ASSERT_NO_FATAL_FAILURE(expect_shows(vt, grid)) << "frame " << frame;
          for (int r = 0; r < term_rows; ++r)
            for (int c = r < 5 ? 12 : 0; c < term_cols; ++c)
              ASSERT_TRUE(looks_same(vt.screen().at(c, r), border))
                  << "frame " << frame << ", beyond the grid at " << c << "," << r;
        }
      }
    }
  }
}

// A row of a picture, black around a run of its colour with a point in it, is a move, one erase
// of the run and the point: not the run's blanks written one by one, nor the black ones.
TEST(CellRenderer, APictureRowIsOneEraseOfItsColourAndItsPoints) {
  CellGrid grid(80, 3);
  for (int r = 0; r < 3; ++r)
    for (int c = 7; c < 73; ++c) grid.at(c, r) = Cell{U' ', kTextModeColors[6], kTextModeColors[6]};
  grid.at(30, 1) = Cell{U'\u2580', kTextModeColors[5], kTextModeColors[6], false};
  CellRenderer renderer(kKinds[0].traits, Surroundings{Cell{}, false});
  test::VirtualTerminal vt(80, 3);
  std::string out;
  renderer.render(grid, 80, 3, out);
  ASSERT_EQ(vt.feed(out), "");
  expect_shows(vt, grid);
  EXPECT_LE(out.size(), 120u) << out;
}

TEST(CellRenderer, CursorMovesLandWhereAsked) {
  CellRenderer renderer(kKinds[0].traits);
  test::VirtualTerminal vt(80, 25);
  std::string out;
  renderer.render(CellGrid(80, 25), 80, 25, out);
  const int places[][2] = {{0, 0},   {5, 0},  {6, 0}, {0, 1}, {0, 3},
                           {79, 24}, {0, 24}, {3, 2}, {1, 2}};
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
