// The console without a terminal: keys from standard input, the recording, and the settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tmux.h"

namespace {

const std::string kProbe = test::built_program("tests/console_probe");

// The keys are the probe's whole standard input, so the input ends after the last one. A run meant
// to exit with 0 therefore has to end its keys with q.
test::ProcessResult run_probe(const test::TempDir& dir, const std::string& keys,
                              std::map<std::string, std::string> env = {}) {
  test::ProcessOptions options;
  options.argv = {kProbe};
  options.cwd = dir.path();
  options.input = keys;
  options.env = std::move(env);
  return test::run_process(options);
}

std::string blank_rows(int n, int cols = 80) {
  std::string out;
  for (int i = 0; i < n; ++i) out += std::string(static_cast<std::size_t>(cols), ' ') + "\n";
  return out;
}

// The caller passes the width because utf8.size() counts bytes: the box-drawing row with "café" is
// 10 characters but 19 bytes. A width above 80 would turn negative and, cast to size_t, ask for an
// impossibly long string.
std::string padded(const std::string& utf8, int visible_chars) {
  return utf8 + std::string(static_cast<std::size_t>(80 - visible_chars), ' ') + "\n";
}

TEST(ConsoleNone, KeysComeFromStandardInputAndEveryKeyWaitIsRecorded) {
  test::TempDir dir;
  test::ProcessResult r = run_probe(dir, "a\x1b[Aq", {{"CPOINT_RECORD", dir.file("rec")}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "on standard output\n");
  // The up arrow's three bytes, ESC [ A, arrive as two codes, 0 and then 72, each taking a key
  // wait of its own. Three keys thus make four key lines.
  EXPECT_EQ(dir.read("rec/trace.txt"), "text 80 25\nkey 97\nkey 0\nkey 72\nkey 113\n");

  // The first key wait: six rows written, the cursor after "keys:".
  std::string rows = padded("green on black", 14) + padded("yellow on blue", 14) +
                     padded("blinking red", 12) + padded(std::string(43, '=') + "|", 44) +
                     padded("\u2554\u2550\u2557 \u263a caf\u00e9", 10) + padded("keys:", 5) +
                     blank_rows(19);
  std::string attributes;
  // Each cell is two hex digits, background first: 1E is yellow on blue, and the 8 in 8C sets the
  // blink bit. The first n cells take one attribute and the rest of the 80 the other.
  auto attr_row = [](const std::string& first, int n, const std::string& rest) {
    std::string row;
    for (int i = 0; i < n; ++i) row += first;
    for (int i = n; i < 80; ++i) row += rest;
    return row + "\n";
  };
  attributes += attr_row("02", 14, "07");
  attributes += attr_row("1E", 14, "07");
  attributes += attr_row("8C", 12, "07");
  // Three coloured rows and these 22 make the screen's 25; with n at 0, the whole row is 07.
  for (int i = 0; i < 22; ++i) attributes += attr_row("07", 0, "07");
  // Positions count from one: "keys:" stands on the sixth row and fills five columns, which leaves
  // the cursor at 6 6.
  EXPECT_EQ(dir.read("rec/0001.txt"), "cursor 6 6\nattr 07\n" + rows + attributes);
  // Four key waits, four snapshots; the last shows every code.
  EXPECT_NE(dir.read("rec/0004.txt").find("keys: 97 0 72 "), std::string::npos);
  EXPECT_EQ(dir.read("rec/0005.txt"), "");
}

TEST(ConsoleNone, EndOfInputEndsWithStatusTwoAndOneLine) {
  test::TempDir dir;
  // With no q, the third key wait meets the end of the input. Asking for "none" keeps the notice
  // about standard input out of the exact comparison below.
  test::ProcessResult r = run_probe(dir, "ab", {{"CPOINT_DISPLAY", "none"}});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "console_probe: the keyboard's input has ended\n");
  // Processor time, unlike elapsed time, exposes a loop polling the ended input without blaming a
  // slow machine.
  EXPECT_LT(r.cpu_seconds, 1.0) << "it spun";
}

// Started with no terminal (ssh without -t) and nothing asked for, the PC says once, before the
// first key, that it reads the keys from standard input, and why; asked for none, it says nothing.
TEST(ConsoleNone, UnaskedItSaysOnceWhereTheKeysComeFrom) {
  const std::string where = ": the keys are read from standard input, and nothing is shown\n";
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::string why;  // the line's start; none at all when empty
  } cases[] = {
      {"no_desktop", {}, "console_probe: no terminal and no desktop"},
      {"a_desktop_that_does_not_answer",
       {{"DISPLAY", ":4999"}},
       "console_probe: no terminal, and no window opens ("},
      {"asked_for_none", {{"CPOINT_DISPLAY", "none"}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    // Two keys mean two waits, so a notice repeated at each wait would fail the line count below.
    test::ProcessResult r = run_probe(dir, "aq", c.env);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "on standard output\n");
    if (c.why.empty()) {
      EXPECT_EQ(r.err, "");
      continue;
    }
    // Only the two ends are compared, since the window case has a reason in parentheses between
    // them.
    EXPECT_TRUE(r.err.starts_with(c.why) && r.err.ends_with(where)) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

TEST(ConsoleNone, ASettingOutsideItsListIsRefusedBeforeAnythingIsDrawn) {
  struct Case {
    std::string name, value, message;
  } cases[] = {
      {"CPOINT_DISPLAY", "screen",
       "CPOINT_DISPLAY must be terminal, window or none, not \"screen\""},
      {"CPOINT_ADAPTER", "cga", "CPOINT_ADAPTER must be vga, ega or none, not \"cga\""},
      {"CPOINT_GRAPHICS", "ascii",
       "CPOINT_GRAPHICS must be auto, kitty, sixel or blocks, not \"ascii\""},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    // The q lets a probe that ignored the setting finish with 0, which the status check would
    // catch.
    test::ProcessResult r = run_probe(dir, "q", {{c.name, c.value}});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, "console_probe: " + c.message + "\n");
    EXPECT_EQ(r.out, "");

    // On a terminal: the one line, and not a byte drawn before it.
    test::Tmux tmux(80, 6);
    // The echoed status is both the marker to wait for and the exit code to compare; the sleep
    // keeps the screen there to be captured.
    tmux.start("env " + c.name + "=" + c.value + " " + kProbe + "; echo status=$?; sleep 60",
               tmux.dir().path());
    ASSERT_TRUE(tmux.wait_for_text("status="));
    // Two lines of text and four blank ones fill the six rows. The CPOINT_GRAPHICS message takes
    // exactly 80 columns, so a longer one would wrap.
    EXPECT_EQ(tmux.capture(true), "console_probe: " + c.message + "\nstatus=2\n\n\n\n\n");
  }
}

TEST(ConsoleNone, ATerminalAskedForWhereThereIsNoneIsRefused) {
  test::TempDir dir;
  // Standard input is the supplied text here, and an explicit request for a terminal must fail
  // rather than fall back to reading it.
  test::ProcessResult r = run_probe(dir, "q", {{"CPOINT_DISPLAY", "terminal"}});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("no terminal"), std::string::npos) << r.err;
}

}  // namespace
