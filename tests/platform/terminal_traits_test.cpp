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
  // Keypad transmit, as the entries have it: st needs it to send its editing keys as the key
  // table knows them; Eterm's entry has none.
  EXPECT_EQ(read_terminfo("st-256color").keypad_on, "\x1b[?1h\x1b=");
  EXPECT_EQ(read_terminfo("st-256color").keypad_off, "\x1b[?1l\x1b>");
  EXPECT_EQ(read_terminfo("Eterm").keypad_on, "");
}

TEST(TerminalTraits, ColoursAndEraseFollowWhatTheTerminalDeclares) {
  const TerminfoEntry none;
  const TerminfoEntry xterm{true, false, true, true, 8, "", ""};
  const TerminfoEntry xterm256{true, false, true, true, 256, "", ""};
  const TerminfoEntry direct{true, false, true, true, 1 << 24, "", ""};
  const TerminfoEntry screen{true, false, true, false, 8, "", ""};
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
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.colorterm) + " " + c.term);
    const TerminalTraits traits = terminal_traits(c.colorterm, c.term, *c.entry);
    EXPECT_EQ(traits.colors, c.traits.colors);
    EXPECT_EQ(traits.background_color_erase, c.traits.background_color_erase);
    EXPECT_EQ(traits.linux_console, c.traits.linux_console);
    EXPECT_EQ(traits.prints_unknown_strings, c.traits.prints_unknown_strings);
  }
}

// The rest of what the program needs to know of a terminal comes from the locale, the
// multiplexer's variables and the terminal's name: what may be written, how Alt and characters
// come, and what must not be asked.
TEST(TerminalTraits, TheLocaleTheMultiplexerAndTheNameSayHowToWriteAndRead) {
  struct Case {
    const char* name;
    TerminalEnvironment environment;
    Charset charset;
    InputForm input;
    bool multiplexer, prints_unknown_strings;
  } cases[] = {
      {"utf8", {.term = "xterm"}, Charset::utf8, {true, false}, false, false},
      {"utf8_lowercase", {.term = "xterm", .codeset = "utf8"}, Charset::utf8, {}, false, false},
      {"latin1",
       {.term = "xterm", .codeset = "ISO-8859-1"},
       Charset::latin1,
       {false, false},
       false,
       false},
      {"c_locale",
       {.term = "xterm", .codeset = "ANSI_X3.4-1968"},
       Charset::ascii,
       {false, false},
       false,
       false},
      {"koi8",
       {.term = "xterm", .codeset = "KOI8-R"},
       Charset::ascii,
       {false, false},
       false,
       false},
      // Eterm shows ISO 8859-1 in any locale, but sends what is typed in the locale's set.
      {"eterm", {.term = "Eterm"}, Charset::latin1, {true, false}, false, true},
      {"eterm_c_locale",
       {.term = "Eterm", .codeset = "ANSI_X3.4-1968"},
       Charset::ascii,
       {false, false},
       false,
       true},
      // Inside tmux or GNU screen, Alt comes as the outer terminal sends it: xterm and mlterm set
      // the eighth bit as they come, and the request for Esc stops at the multiplexer.
      {"tmux",
       {.term = "tmux-256color", .multiplexer_variables = true},
       Charset::utf8,
       {true, false},
       true,
       false},
      {"tmux_in_xterm",
       {.term = "tmux-256color",
        .multiplexer_variables = true,
        .outer_terminal_sets_eighth_bit = true},
       Charset::utf8,
       {true, true},
       true,
       false},
      {"screen_in_xterm",
       {.term = "screen", .outer_terminal_sets_eighth_bit = true},
       Charset::utf8,
       {true, true},
       true,
       false},
      {"tmux_with_another_term",
       {.term = "xterm-256color",
        .multiplexer_variables = true,
        .outer_terminal_sets_eighth_bit = true},
       Charset::utf8,
       {true, true},
       true,
       false},
      {"xterm_outside_any_multiplexer",
       {.term = "xterm", .outer_terminal_sets_eighth_bit = true},
       Charset::utf8,
       {true, false},
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TerminalTraits traits = terminal_traits(c.environment, TerminfoEntry{});
    EXPECT_EQ(traits.charset, c.charset);
    EXPECT_EQ(traits.input, c.input);
    EXPECT_EQ(traits.multiplexer, c.multiplexer);
    EXPECT_EQ(traits.prints_unknown_strings, c.prints_unknown_strings);
  }
}

// Keypad transmit as the terminal's own entry has it, its delays left out, and the keypad's
// application mode in it only for a terminal that loses keys without it; an entry that holds
// something no terminal takes for a mode, or only one of the two, gives neither.
TEST(TerminalTraits, KeypadTransmitIsTheEntrysOwn) {
  struct Case {
    const char* name;
    const char* term;
    std::string on, off;
    std::string want_on, want_off;
  } cases[] = {
      {"xterm", "xterm", "\x1b[?1h\x1b=", "\x1b[?1l\x1b>", "\x1b[?1h", "\x1b[?1l"},
      {"st", "st-256color", "\x1b[?1h\x1b=", "\x1b[?1l\x1b>", "\x1b[?1h\x1b=", "\x1b[?1l\x1b>"},
      {"mlterm", "mlterm", "\x1b[?1h\x1b=", "\x1b[?1l\x1b>", "\x1b[?1h\x1b=", "\x1b[?1l\x1b>"},
      {"rxvt_unicode", "rxvt-unicode-256color", "\x1b=", "\x1b>", "", ""},
      {"none", "xterm", "", "", "", ""},
      {"with_delays", "xterm", "\x1b[?1h$<5>", "$<2*/>\x1b[?1l", "\x1b[?1h", "\x1b[?1l"},
      {"a_control_byte", "xterm", "\x1b[?1h\n", "\x1b[?1l", "", ""},
      {"an_eighth_bit_byte", "xterm", "\x9b?1h", "\x9b?1l", "", ""},
      {"too_long", "xterm", "\x1b[" + std::string(40, '1') + "h", "\x1b[?1l", "", ""},
      {"only_one", "xterm", "\x1b[?1h", "", "", ""},
      {"delay_left_open", "xterm", "\x1b[?1h$<5", "\x1b[?1l", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminfoEntry entry{true, false, true, true, 8};
    entry.keypad_on = c.on;
    entry.keypad_off = c.off;
    TerminalTraits traits = terminal_traits("", c.term, entry);
    EXPECT_EQ(traits.keypad_on, c.want_on);
    EXPECT_EQ(traits.keypad_off, c.want_off);
    // A terminal that says later it needs the application mode gets it once.
    use_keypad_application(traits);
    use_keypad_application(traits);
    EXPECT_TRUE(traits.keypad_on.ends_with("\x1b=") && !traits.keypad_on.ends_with("\x1b=\x1b="));
    EXPECT_TRUE(traits.keypad_off.ends_with("\x1b>") && !traits.keypad_off.ends_with("\x1b>\x1b>"));
  }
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
