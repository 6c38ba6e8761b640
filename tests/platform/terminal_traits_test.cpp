#include "platform/models/terminal/terminal_traits.h"

#include <gtest/gtest.h>

#include "platform/linux/terminal/terminfo.h"

namespace platform {
namespace {

// The system's own terminfo database, for kinds of terminal every Debian system describes.
TEST(Terminfo, ReadsTheEntriesOfTheSystem) {
  struct Case {
    const char* term;
    bool found, cursor_addressing, bce;
    int colors;
  } cases[] = {
      {"xterm", true, true, true, 8},   {"xterm-256color", true, true, true, 256},
      {"screen", true, true, false, 8}, {"linux", true, true, true, 8},
      {"dumb", true, false, false, 0},  {"no-such-terminal", false, false, false, 0},
      {"", false, false, false, 0},     {nullptr, false, false, false, 0},
  };
  for (const Case& c : cases) {
    TerminfoEntry entry = read_terminfo(c.term);
    const char* name = c.term ? c.term : "(null)";
    EXPECT_EQ(entry.found, c.found) << name;
    EXPECT_EQ(entry.cursor_addressing, c.cursor_addressing) << name;
    EXPECT_EQ(entry.background_color_erase, c.bce) << name;
    EXPECT_EQ(entry.colors, c.colors) << name;
  }
}

TEST(TerminalTraits, ColoursAndEraseFollowWhatTheTerminalDeclares) {
  const TerminfoEntry none;
  const TerminfoEntry xterm{true, false, true, true, 8};
  const TerminfoEntry xterm256{true, false, true, true, 256};
  const TerminfoEntry direct{true, false, true, true, 1 << 24};
  const TerminfoEntry screen{true, false, true, false, 8};
  struct Case {
    const char* colorterm;
    const char* term;
    const TerminfoEntry* entry;
    TerminalTraits traits;
  } cases[] = {
      {"truecolor", "xterm", &xterm, {ColorMode::truecolor, true, false}},
      {"24bit", "screen", &screen, {ColorMode::truecolor, false, false}},
      {"", "xterm", &xterm, {ColorMode::ansi16, true, false}},
      {"", "xterm-256color", &xterm256, {ColorMode::palette256, true, false}},
      {"", "xterm-direct", &direct, {ColorMode::truecolor, true, false}},
      {"", "screen", &screen, {ColorMode::ansi16, false, false}},
      {"", "linux", &xterm, {ColorMode::ansi16, true, true, true}},
      {"", "rxvt-unicode-256color", &xterm256, {ColorMode::palette256, true, false, true}},
      // Names the database does not know: by their family.
      {"", "foot-256color", &none, {ColorMode::palette256, true, false}},
      {"", "screen.foo-256color", &none, {ColorMode::palette256, false, false}},
      {"", "screen-bce", &none, {ColorMode::ansi16, true, false}},
      {"", "tmux-direct", &none, {ColorMode::ansi16, false, false}},
      {"", "linux-16color", &none, {ColorMode::ansi16, true, true, true}},
      {"", "", &none, {ColorMode::ansi16, true, false}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(terminal_traits(c.colorterm, c.term, *c.entry), c.traits)
        << c.colorterm << " " << c.term;
}

TEST(TerminalTraits, ATerminalThatCannotPlaceItsCursorCannotShowTheScreen) {
  EXPECT_EQ(why_terminal_cannot_show("xterm", read_terminfo("xterm")), "");
  EXPECT_EQ(why_terminal_cannot_show("vt100", read_terminfo("vt100")), "");
  EXPECT_EQ(why_terminal_cannot_show("no-such-terminal", TerminfoEntry{}), "");
  EXPECT_EQ(why_terminal_cannot_show("dumb", read_terminfo("dumb")),
            "the terminal (TERM=dumb) cannot place its cursor, so it cannot show the PC's screen "
            "(CPOINT_DISPLAY=none runs the program without a screen)");
  EXPECT_NE(why_terminal_cannot_show("dumb", TerminfoEntry{}), "");
  EXPECT_NE(why_terminal_cannot_show("", TerminfoEntry{}).find("TERM is not set"),
            std::string::npos);
  EXPECT_NE(why_terminal_cannot_show("tty33", TerminfoEntry{true, true, false, false, 0})
                .find("prints on paper"),
            std::string::npos);
}

TEST(TerminalTraits, SixteenColoursAreWorthAskingAboutExceptOnTheLinuxConsole) {
  EXPECT_TRUE(worth_asking_for_256_colors({ColorMode::ansi16, true, false}));
  EXPECT_TRUE(worth_asking_for_256_colors({ColorMode::ansi16, false, false}));
  EXPECT_FALSE(worth_asking_for_256_colors({ColorMode::ansi16, true, true}));
  EXPECT_FALSE(worth_asking_for_256_colors({ColorMode::palette256, true, false}));
  EXPECT_FALSE(worth_asking_for_256_colors({ColorMode::truecolor, false, false}));
}

}  // namespace
}  // namespace platform
