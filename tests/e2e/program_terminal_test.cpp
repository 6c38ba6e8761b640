// The real program in a real terminal (tmux): the main screen, a picture in blocks, the error
// report, and the terminal left as it should be.
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/presenters/block_presenter.h"
#include "support/pictures.h"
#include "support/process.h"
#include "support/screen_cells.h"
#include "support/screen_text.h"
#include "support/stty.h"
#include "support/tmux.h"
#include "support/virtual_terminal.h"

namespace {

const std::string kProgram = test::built_program("cpoint-demo");
const char* const kMainScreen[] = {
    "  Laboratornaya rabota   2",
    "    Zadanie: Realizovat class cpoint.",
    "                           1 - cpoint point1",
    "                           2 - cpoint* point2",
    "                           3 - cpoint point3[10]",
    "                           4 - cpoint* point4[10]",
    "                           5 - cpoint** point5",
    "                           6 - Exit",
};

void expect_main_screen(const std::string& screen, int rows = 25) {
  std::vector<std::string> shown = test::screen_lines(screen);
  ASSERT_GE(shown.size(), 8u);
  for (int r = 0; r < 8; ++r) EXPECT_EQ(shown[r], kMainScreen[r]) << "row " << r + 1;
  for (int r = 8; r < rows && r < static_cast<int>(shown.size()); ++r)
    EXPECT_EQ(shown[r], "") << "row " << r + 1;
}

TEST(ProgramTerminal, TheMainScreenInItsColoursWithTheCursorBelowIt) {
  test::Tmux tmux(80, 25);
  tmux.dir().put_driver_file();
  tmux.start("env COLORTERM=truecolor " + kProgram, tmux.dir().path());
  ASSERT_TRUE(tmux.wait_for(test::shows_main_screen));
  expect_main_screen(tmux.capture());
  platform::CellGrid cells = test::cells_of_capture(tmux.capture(true), 80, 25);
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; kMainScreen[r][c] != '\0'; ++c) {
      if (kMainScreen[r][c] == ' ') continue;
      EXPECT_EQ(cells.at(c, r).fg, platform::kTextModeColors[7]) << c << "," << r;
      EXPECT_EQ(cells.at(c, r).bg, platform::kTextModeColors[0]) << c << "," << r;
    }
  }
  EXPECT_EQ(tmux.cursor(), (std::pair<int, int>{0, 8}));
  tmux.send_keys("6", true);
  EXPECT_EQ(tmux.wait_exit(), 0);
}

// The thirty pixels of item 3 as blocks: the pane must show exactly the cells the block presenter
// makes of the picture, on brown. tmux captures a row only up to its last character, so the
// erased cells after it cannot be compared.
TEST(ProgramTerminal, ItemThreeShowsItsPictureThenTheMenuComesBackAndSixEnds) {
  test::Tmux tmux(80, 25);
  tmux.dir().put_driver_file();
  tmux.start("env COLORTERM=truecolor CPOINT_GRAPHICS=blocks " + kProgram + "; stty -a > stty.txt",
             tmux.dir().path());
  ASSERT_TRUE(tmux.wait_for(test::shows_main_screen));
  tmux.send_keys("3", true);
  ASSERT_TRUE(
      tmux.wait_for([](const std::string& s) { return s.find("\u2580") != std::string::npos; }));

  platform::Framebuffer fb = test::item_three_picture();
  platform::CellGrid want;
  platform::BlockPresenter::draw(fb, 80, 25, want);
  platform::CellGrid shown = test::cells_of_capture(tmux.capture(true), 80, 25);
  int marked = 0;
  for (int r = 0; r < 25; ++r) {
    int last = -1;
    for (int c = 0; c < 80; ++c)
      if (shown.at(c, r).glyph != U' ') last = c;
    for (int c = 0; c <= last; ++c)
      EXPECT_TRUE(platform::looks_same(shown.at(c, r), want.at(c, r))) << "cell " << c << "," << r;
    for (int c = 0; c < 80; ++c) {
      marked += want.at(c, r).glyph != U' ';
      if (want.at(c, r).glyph != U' ') {
        EXPECT_LE(c, last) << "missing block at " << c << "," << r;
      }
    }
  }
  EXPECT_EQ(marked, 30);

  tmux.send_keys("x", true);
  ASSERT_TRUE(tmux.wait_for(test::shows_main_screen));
  expect_main_screen(tmux.capture());
  tmux.send_keys("6", true);
  EXPECT_EQ(tmux.wait_exit(), 0);
  expect_main_screen(tmux.capture());
  std::string modes = tmux.dir().read("stty.txt");
  EXPECT_TRUE(test::stty_flag_set(modes, "icanon")) << modes;
  EXPECT_TRUE(test::stty_flag_set(modes, "echo")) << modes;
}

TEST(ProgramTerminal, WithoutTheDriverFileTheReportIsBelowTheMainScreen) {
  test::Tmux tmux(80, 25);
  tmux.start(kProgram + "; echo status=$?", tmux.dir().path());
  ASSERT_TRUE(tmux.wait_for(test::shows_main_screen));
  tmux.send_keys("3", true);
  ASSERT_TRUE(tmux.wait_for_text("Press any key to halt:"));
  std::vector<std::string> shown = test::screen_lines(tmux.capture());
  EXPECT_EQ(shown[7], kMainScreen[7]);
  EXPECT_EQ(shown[8], "Graphics error: Device driver file not found (EGAVGA.BGI)");
  EXPECT_EQ(shown[9], "Press any key to halt:");
  EXPECT_EQ(tmux.cursor(), (std::pair<int, int>{22, 9}));
  tmux.send_keys("x", true);
  ASSERT_TRUE(tmux.wait_for_text("status=1"));
}

TEST(ProgramTerminal, RedirectedStandardOutputTakesTheReportAndLeavesTheScreen) {
  test::Tmux tmux(80, 25);
  tmux.start(kProgram + " > out.txt; echo status=$?", tmux.dir().path());
  ASSERT_TRUE(tmux.wait_for(test::shows_main_screen));
  tmux.send_keys("3", true);
  // The report is in the file; the screen keeps the main screen alone.
  ASSERT_TRUE(tmux.wait_for(
      [&](const std::string&) { return tmux.dir().read("out.txt").ends_with("halt:"); }));
  expect_main_screen(tmux.capture());
  tmux.send_keys("x", true);
  ASSERT_TRUE(tmux.wait_for_text("status=1"));
  EXPECT_EQ(tmux.dir().read("out.txt"),
            "Graphics error: Device driver file not found (EGAVGA.BGI)\nPress any key to halt:");
}

}  // namespace

namespace {

// The Linux console and terminals set up without a second screen (tmux and GNU screen with it
// off, xterm with titeInhibit) show the picture over the main screen and are blank after it:
// the main screen comes back whole, and stays after 6 with the cursor visible below it.
TEST(ProgramTerminal, WithoutASecondScreenTheMainScreenComesBackAfterAPicture) {
  for (const char* term : {"tmux-256color", "linux"}) {
    SCOPED_TRACE(term);
    test::Tmux tmux(80, 25, "set -g alternate-screen off");
    tmux.dir().put_driver_file();
    tmux.start(std::string("env CPOINT_GRAPHICS=blocks TERM=") + term + " " + kProgram,
               tmux.dir().path());
    ASSERT_TRUE(tmux.wait_for(test::shows_main_screen));
    for (const char* item : {"3", "1"}) {
      tmux.send_keys(item, true);
      ASSERT_TRUE(tmux.wait_for(
          [](const std::string& s) { return s.find("\u2580") != std::string::npos; }));
      EXPECT_FALSE(test::shows_main_screen(tmux.capture())) << "the picture is over the menu";
      tmux.send_keys("x", true);
      ASSERT_TRUE(tmux.wait_for(test::shows_main_screen)) << tmux.capture();
      expect_main_screen(tmux.capture());
    }
    tmux.send_keys("6", true);
    EXPECT_EQ(tmux.wait_exit(), 0);
    expect_main_screen(tmux.capture());
    EXPECT_EQ(tmux.cursor(), (std::pair<int, int>{0, 8}));
    EXPECT_TRUE(tmux.cursor_visible());
  }
}

}  // namespace

namespace {

// GNU screen as it comes erases in its own colours and has no second screen: the menu must be
// black and the picture brown in every cell, not only behind what is written, before and after.
TEST(ProgramTerminal, InGnuScreenEveryCellShowsItsColour) {
  test::Tmux tmux(80, 25);
  tmux.dir().put_driver_file();
  tmux.dir().write("screenrc", "startup_message off\nterm screen\nescape ^Tt\n");
  tmux.start("SCREENDIR='" + tmux.dir().file("screens") +
                 "' screen -c screenrc env CPOINT_GRAPHICS=blocks " + kProgram,
             tmux.dir().path());
  auto no_unpainted_cell = [&tmux](const char* what) {
    platform::CellGrid cells = test::cells_of_capture(tmux.capture(true), 80, 25);
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c)
        ASSERT_NE(cells.at(c, r).bg, test::VirtualTerminal::kOwnBackground)
            << what << ": cell " << c << "," << r << " has the terminal's own background";
  };
  ASSERT_TRUE(tmux.wait_for(test::shows_main_screen));
  no_unpainted_cell("the main screen");
  tmux.send_keys("3", true);
  ASSERT_TRUE(
      tmux.wait_for([](const std::string& s) { return s.find("\u2580") != std::string::npos; }));
  no_unpainted_cell("the picture");
  platform::CellGrid picture = test::cells_of_capture(tmux.capture(true), 80, 25);
  EXPECT_EQ(picture.at(40, 12).bg, platform::kTextModeColors[6]) << "the middle of the picture";
  tmux.send_keys("x", true);
  ASSERT_TRUE(tmux.wait_for(test::shows_main_screen));
  expect_main_screen(tmux.capture());
  no_unpainted_cell("the main screen after the picture");
  tmux.send_keys("6", true);
  EXPECT_EQ(tmux.wait_exit(), 0);
}

}  // namespace

namespace {

// An editor's shell buffer says TERM=dumb: escape sequences would show as garbage there. The
// program says so in one line and ends with status 2 before it draws anything or makes its
// recording; without a screen it runs there all the same.
TEST(ProgramTerminal, ATerminalThatCannotPlaceItsCursorIsRefusedBeforeAnythingIsDrawn) {
  test::Tmux tmux(200, 10);
  tmux.dir().put_driver_file();
  tmux.start("env TERM=dumb CPOINT_RECORD=rec " + kProgram +
                 "; echo status=$?; printf 6 | env TERM=dumb CPOINT_DISPLAY=none " + kProgram +
                 "; echo status=$?",
             tmux.dir().path());
  ASSERT_TRUE(tmux.wait_for_text("status=0"));
  std::vector<std::string> shown = test::screen_lines(tmux.capture());
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown[0],
            "cpoint-demo: the terminal (TERM=dumb) cannot place its cursor, so it cannot show the "
            "PC's screen (CPOINT_DISPLAY=none runs the program without a screen)");
  EXPECT_EQ(shown[1], "status=2");
  EXPECT_EQ(shown[2], "status=0");
  EXPECT_FALSE(std::filesystem::exists(tmux.dir().file("rec")));
}

}  // namespace
