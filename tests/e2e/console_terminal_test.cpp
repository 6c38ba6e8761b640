// The console on a real terminal: what tmux shows, the keys it sends, and the terminal given back.
#include <signal.h>

#include <gtest/gtest.h>

#include <string>

#include "support/process.h"
#include "support/stty.h"
#include "support/tmux.h"

namespace {

const std::string kProbe = test::built_program("tests/console_probe");

bool has(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

// Row n as text, without the blanks after its last character (a terminal that cannot erase in
// colour is sent blanks where others get an erase).
std::string line(const std::string& screen, int n) {
  std::size_t start = 0;
  for (int i = 0; i < n; ++i) start = screen.find('\n', start) + 1;
  std::string row = screen.substr(start, screen.find('\n', start) - start);
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

TEST(ConsoleTerminal, ShowsTheRowsInTheirColoursInEachColourMode) {
  struct Mode {
    std::string env;  // tmux sets TERM in the pane itself, so the variables go on the command
    std::string green, yellow_on_blue, blink_red;
  } modes[] = {
      {"COLORTERM=truecolor", "\x1b[38;2;0;170;0m", "\x1b[38;2;255;255;85m\x1b[48;2;0;0;170m",
       "\x1b[38;2;255;85;85m"},
      {"COLORTERM= TERM=xterm-256color", "\x1b[38;5;34m", "\x1b[38;5;227m\x1b[48;5;19m",
       "\x1b[38;5;203m"},
      {"COLORTERM= TERM=xterm", "\x1b[32m", "\x1b[93m\x1b[44m", "\x1b[91m"},
  };
  for (const Mode& mode : modes) {
    test::Tmux tmux(80, 12);
    tmux.start("env " + mode.env + " " + kProbe, tmux.dir().path());
    ASSERT_TRUE(tmux.wait_for_text("keys:"));
    std::string plain = tmux.capture();
    EXPECT_EQ(line(plain, 0), "green on black");
    EXPECT_EQ(line(plain, 3), std::string(43, '=') + "|");
    EXPECT_EQ(line(plain, 4), "\u2554\u2550\u2557 \u263a caf\u00e9");  // code page 437
    std::string colored = tmux.capture(true);
    EXPECT_TRUE(has(colored, mode.green + "\x1b[48;") || has(colored, mode.green + "\x1b[4"))
        << colored;
    EXPECT_TRUE(has(colored, mode.yellow_on_blue + "yellow")) << colored;
    EXPECT_TRUE(has(colored, "\x1b[5m" + mode.blink_red)) << colored;
    tmux.send_keys("q", true);
    EXPECT_EQ(tmux.wait_exit(), 0);
  }
}

TEST(ConsoleTerminal, KeysArriveAsPcCodes) {
  test::Tmux tmux(80, 12);
  tmux.start(kProbe, tmux.dir().path());
  ASSERT_TRUE(tmux.wait_for_text("keys:"));
  // Each key is typed once the one before has been read: Esc alone is Esc only after its pause.
  const struct {
    const char* key;
    bool literal;
    const char* codes;
  } keys[] = {
      {"F1", false, "0 59"},
      {"Up", false, "0 72"},
      {"C-c", false, "3"},
      {"Escape", false, "27"},
      {"M-n", false, "0 49"},
      {"BSpace", false, "8"},
      {"Enter", false, "13"},
      {"F12", false, "0 134"},
      {"End", false, "0 79"},
      {"C-z", false, "26"},
      {"\u00fc\u2591a", true, "129 176 97"},
  };
  std::string shown = "keys:";
  for (const auto& k : keys) {
    tmux.send_keys(k.key, k.literal);
    shown += std::string(" ") + k.codes;
    ASSERT_TRUE(tmux.wait_for_text(shown)) << k.key << "\n" << tmux.capture();
  }
  tmux.send_keys("q", true);
  EXPECT_EQ(tmux.wait_exit(), 0);
}

// The PC's text mode is 80 columns whatever the terminal: a narrower one shows the row cut at its
// edge, never wrapped onto the next.
TEST(ConsoleTerminal, AFortyColumnTerminalCutsTheLongRow) {
  test::Tmux tmux(40, 10);
  tmux.start(kProbe, tmux.dir().path());
  ASSERT_TRUE(tmux.wait_for_text("keys:"));
  std::string screen = tmux.capture();
  EXPECT_EQ(line(screen, 3), std::string(40, '='));
  EXPECT_EQ(line(screen, 4), "\u2554\u2550\u2557 \u263a caf\u00e9");
  tmux.send_keys("q", true);
}

TEST(ConsoleTerminal, GivesTheTerminalBackAfterExitAndAfterSigterm) {
  for (bool terminate : {false, true}) {
    test::Tmux tmux(80, 12);
    tmux.start(kProbe + " pid.txt; echo status=$? > status.txt; stty -a > stty.txt",
               tmux.dir().path());
    ASSERT_TRUE(tmux.wait_for_text("keys:"));
    if (terminate) {
      int pid = std::stoi(tmux.dir().read("pid.txt"));
      ASSERT_EQ(kill(pid, SIGTERM), 0);
    } else {
      tmux.send_keys("q", true);
    }
    ASSERT_EQ(tmux.wait_exit(), 0);
    EXPECT_EQ(tmux.dir().read("status.txt"), terminate ? "status=143\n" : "status=0\n");
    std::string modes = tmux.dir().read("stty.txt");
    for (const char* flag : {"icanon", "echo", "isig", "icrnl", "ixon", "iexten", "opost"})
      EXPECT_TRUE(test::stty_flag_set(modes, flag)) << flag << " in " << modes;
    std::string colored = tmux.capture(true);
    EXPECT_FALSE(has(colored, "\x1b[?")) << "mode sequences left on the screen";
  }
}

TEST(ConsoleTerminal, RedirectedStandardOutputLeavesTheScreenAlone) {
  test::Tmux tmux(80, 12);
  tmux.start(kProbe + " > out.txt", tmux.dir().path());
  ASSERT_TRUE(tmux.wait_for_text("keys:"));
  EXPECT_EQ(line(tmux.capture(), 0), "green on black");
  tmux.send_keys("q", true);
  auto status = tmux.wait_exit();
  ASSERT_EQ(status, 0) << tmux.capture();
  EXPECT_EQ(tmux.dir().read("out.txt"), "on standard output\n");
}

}  // namespace
