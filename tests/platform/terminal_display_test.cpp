// The text screen through a pseudo-terminal into a terminal emulator: what a person sees on each
// kind of terminal at the menu, after a picture and after the end, and the modes given back.
#include "platform/linux/terminal/terminal_display.h"

#include <sys/ioctl.h>

#include <gtest/gtest.h>

#include "platform/linux/terminal/fd_key_source.h"
#include "platform/linux/terminal/signals.h"
#include "platform/models/terminal/text_view.h"
#include "platform/pc/keyboard.h"
#include "support/pictures.h"
#include "support/pty_peer.h"
#include "support/virtual_terminal.h"
#include "support/wait.h"

namespace platform {
namespace {

struct Kind {
  const char* name;
  TerminalTraits traits;
  test::VirtualTerminal::Kind terminal;
};
const Kind kKinds[] = {
    {"xterm", {ColorMode::truecolor, true, false}, {true, true}},
    {"GNU screen", {ColorMode::ansi16, false, false}, {false, true}},
    {"no second screen", {ColorMode::truecolor, true, false}, {true, false}},
    {"the Linux console", {ColorMode::ansi16, true, true}, {true, false}},
};

// What the menu draws on each pass.
void draw_main_screen(TextScreen& screen) {
  screen.textbackground(8);
  screen.clear();
  screen.textcolor(7);
  screen.write("  Laboratornaya rabota   2  \r\n");
  screen.write("    Zadanie: Realizovat class cpoint.\r\n");
  screen.write("                           1 - cpoint point1\r\n");
  screen.textcolor(2);
}

void expect_shows(const test::VirtualTerminal& vt, const TextScreen& screen) {
  CellGrid want;
  view_text_screen(screen, want);
  for (int r = 0; r < want.rows(); ++r)
    for (int c = 0; c < want.cols(); ++c)
      ASSERT_TRUE(looks_same(vt.screen().at(c, r), want.at(c, r)))
          << "cell " << c << "," << r << " shows U+" << std::hex
          << static_cast<int>(vt.screen().at(c, r).glyph);
  EXPECT_EQ(vt.cursor_col(), screen.cursor_col());
  EXPECT_EQ(vt.cursor_row(), screen.cursor_row());
  EXPECT_TRUE(vt.cursor_visible());
  EXPECT_FALSE(vt.alternate_screen());
}

// Without a second screen the terminal is blank after the picture, whatever it showed before:
// the whole text screen has to be drawn again, then the program's end leaves it standing.
TEST(TerminalDisplay, TheMainScreenIsShownAgainAfterAPictureOnEveryKindOfTerminal) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    test::PtyPeer peer(test::PtyOptions{});
    TextScreen screen(80, 25);
    {
      TerminalDisplay display(Terminal::adopt(peer.open_near_end()), GraphicsKind::blocks,
                              kind.traits);
      draw_main_screen(screen);
      display.show_text(screen);
      display.enter_graphics();
      display.show_graphics(test::item_three_picture());
      screen.mode_switched();
      display.leave_graphics();
      draw_main_screen(screen);
      display.show_text(screen);
      display.shutdown(screen);
    }
    test::VirtualTerminal vt(80, 25, kind.terminal);
    ASSERT_EQ(vt.feed(peer.settled_output()), "");
    expect_shows(vt, screen);
  }
}

// Alt is asked to come as Esc and the key while the program runs, and the terminal's own way is
// put back at the end and taken again after a stop; the Linux console is told none of it.
TEST(TerminalDisplay, AltIsTakenAsEscapeAndGivenBack) {
  for (const Kind& kind : {kKinds[0], kKinds[3]}) {
    SCOPED_TRACE(kind.name);
    test::PtyPeer peer(test::PtyOptions{});
    TextScreen screen(80, 25);
    std::string at_start, after_continue;
    {
      TerminalDisplay display(Terminal::adopt(peer.open_near_end()), GraphicsKind::blocks,
                              kind.traits);
      at_start = peer.settled_output();
      display.handle_events(signals::kContinued);
      after_continue = peer.settled_output().substr(at_start.size());
      display.shutdown(screen);
    }
    std::string all = peer.settled_output();
    if (kind.traits.linux_console) {
      EXPECT_EQ(all.find("1036"), std::string::npos);
    } else {
      EXPECT_EQ(at_start, "\x1b[?1036s\x1b[?1036h");
      EXPECT_EQ(after_continue, "\x1b[?1036s\x1b[?1036h");
      EXPECT_TRUE(all.ends_with("\x1b[?1036r")) << all;
    }
  }
}

// Sixteen colours by its description: the terminal is asked, once before anything is drawn,
// whether it has a palette entry 255, and the first screen does not wait for the answer. One that
// tells its colour has 256 colours from then on, and the PC's brown is sent as the palette's
// brown (130), not as ANSI colour 3 (43), which some make yellow: in the pictures (the first
// waits a moment for the answer) and in the text drawn after.
TEST(TerminalDisplay, ATerminalThatTellsPaletteEntry255IsDrawnIn256Colours) {
  const TerminalTraits ansi16{ColorMode::ansi16, true, false};
  struct Case {
    const char* name;
    TerminalTraits traits;
    std::string answers;
    bool asked;
    const char* brown;
  } cases[] = {
      {"xterm", ansi16, "\x1b]4;255;rgb:eeee/eeee/eeee\x07\x1b[?64;1;2c", true, "48;5;130m"},
      {"ended by ST", ansi16, "\x1b]4;255;rgb:eeee/eeee/eeee\x1b\\\x1b[?62;c", true, "48;5;130m"},
      {"GNU screen, which does not tell it", ansi16, "\x1b[?1;2c", true, ";43m"},
      {"another entry", ansi16, "\x1b]4;7;rgb:aaaa/aaaa/aaaa\x07\x1b[?1;2c", true, ";43m"},
      {"after the attributes", ansi16, "\x1b[?1;2c\x1b]4;255;rgb:eeee/eeee/eeee\x07", true, ";43m"},
      {"the Linux console", {ColorMode::ansi16, true, true}, "", false, ";43m"},
      {"256 colours by its description",
       {ColorMode::palette256, true, false},
       "",
       false,
       "48;5;130m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::PtyPeer peer(test::PtyOptions{});
    const int tty = peer.open_near_end();
    Keyboard keyboard(std::make_unique<FdKeySource>(BorrowedFd(tty)));
    TextScreen screen(80, 25);
    {
      TerminalDisplay display(Terminal::adopt(tty), GraphicsKind::blocks, c.traits);
      // The answers wait in the terminal's input before the questions go out: a slow machine
      // cannot make them late.
      peer.type(c.answers);
      ASSERT_TRUE(test::wait_until([&] {
        int waiting = 0;
        return ioctl(tty, FIONREAD, &waiting) == 0 && waiting == static_cast<int>(c.answers.size());
      }));
      display.listen(keyboard);
      screen.textbackground(6);
      screen.clear();
      display.show_text(screen);
      display.enter_graphics();
      display.show_graphics(test::item_three_picture());
      display.shutdown(screen);
    }
    const std::string received = peer.settled_output();
    const std::size_t enter = received.find(kEnterGraphics);
    const std::size_t leave = received.find(kLeaveGraphics);
    const std::string picture = received.substr(enter, leave - enter);
    const std::string text_after = received.substr(leave);
    EXPECT_EQ(received.find("\x1b]4;255;?") != std::string::npos, c.asked);
    EXPECT_NE(text_after.find(c.brown), std::string::npos) << text_after;
    EXPECT_EQ(picture.find("5;130m") != std::string::npos, c.brown == std::string("48;5;130m"))
        << picture;
  }
}

// Eterm shows its cursor again when its window is resized: the picture drawn again after a
// resize hides it again.
TEST(TerminalDisplay, ThePictureDrawnAgainAfterAResizeHidesTheCursorAgain) {
  test::PtyPeer peer(test::PtyOptions{});
  TextScreen screen(80, 25);
  std::string before_resize;
  {
    TerminalDisplay display(Terminal::adopt(peer.open_near_end()), GraphicsKind::blocks,
                            kKinds[0].traits);
    display.enter_graphics();
    display.show_graphics(test::item_three_picture());
    before_resize = peer.settled_output();
    display.handle_events(signals::kResized);
    display.show_graphics(test::item_three_picture());
    display.shutdown(screen);
  }
  const std::string redrawn = peer.settled_output().substr(before_resize.size());
  const std::size_t hidden = redrawn.find("\x1b[?25l");
  ASSERT_NE(hidden, std::string::npos);
  EXPECT_LT(hidden, redrawn.find("\xe2\x96\x80")) << "hidden before the picture";
}

}  // namespace
}  // namespace platform
