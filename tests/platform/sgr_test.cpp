/*
 * Checks the colour escape sequences sent to a terminal, both the choice of the nearest palette
 * entry and the text of a change from one pen to another. The changes are appended to the caller's
 * string, so it is cleared between steps.
 */
#include "platform/models/terminal/sgr.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Each of the sixteen colours of the PC, as it is sent in each colour mode.
TEST(Sgr, TheSixteenColorsInEveryMode) {
  // The PC counts blue as 1 and red as 4, ANSI the other way round: colour 1 is 34 and colour 4 is
  // 31. The bright half uses the nineties.
  const char* ansi_fg[16] = {"30", "34", "32", "36", "31", "35", "33", "37",
                             "90", "94", "92", "96", "91", "95", "93", "97"};
  // Greys may come from the grey ramp: 170,170,170 is nearer to entry 248, at 168, than to the
  // cube's 175.
  const int cube[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
  for (int i = 0; i < 16; ++i) {
    const Rgb& c = kTextModeColors[static_cast<std::size_t>(i)];
    EXPECT_EQ(nearest_text_color(c), i);
    EXPECT_EQ(nearest_256(c), cube[i]) << "colour " << i;
    std::string out;
    Pen from{kTextModeColors[0], kTextModeColors[0], false};
    // Starting from black on black, colour 0 changes nothing and sends nothing.
    append_pen_change(out, ColorMode::ansi16, &from, Pen{c, kTextModeColors[0], false});
    EXPECT_EQ(out, i == 0 ? "" : std::string("\x1b[") + ansi_fg[i] + "m") << "colour " << i;
  }
}

TEST(Sgr, PenChangesSendOnlyWhatChanged) {
  Pen grey{kTextModeColors[7], kTextModeColors[0], false};
  Pen green = grey;
  green.fg = kTextModeColors[2];
  Pen blinking = green;
  blinking.blink = true;
  std::string out;
  // With no earlier pen the terminal's state is unknown, so a reset and both colours go out.
  append_pen_change(out, ColorMode::truecolor, nullptr, grey);
  EXPECT_EQ(out, "\x1b[0;38;2;170;170;170;48;2;0;0;0m");
  out.clear();
  append_pen_change(out, ColorMode::truecolor, &grey, green);
  EXPECT_EQ(out, "\x1b[38;2;0;170;0m");
  out.clear();
  append_pen_change(out, ColorMode::truecolor, &green, blinking);
  EXPECT_EQ(out, "\x1b[5m");
  out.clear();
  // Blink ends with its own code, 25, and the unchanged background is left out.
  append_pen_change(out, ColorMode::palette256, &blinking, grey);
  EXPECT_EQ(out, "\x1b[25;38;5;248m");
  out.clear();
  append_pen_change(out, ColorMode::ansi16, &grey, grey);
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace platform
