// The console on a real terminal: what tmux shows, the keys it sends, and the terminal given back.
#include <signal.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process.h"
#include "support/pty_peer.h"
#include "support/recording.h"
#include "support/stty.h"
#include "support/temp_dir.h"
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

// A pseudo-terminal peer that sends the keypad as terminals do in its application mode with
// Num Lock off (st, rxvt-unicode, mlterm, zutty, PuTTY), and terminology's Alt+F1..F4, to the
// program at its menu: each arrives as the PC's key (the recording's key lines). st, which loses
// keys without it, is asked for the keypad's application mode, and xterm is not.
TEST(ConsoleTerminal, TheKeypadInItsApplicationModeArrivesAsThePcsKeypad) {
  const struct {
    const char* bytes;
    std::vector<int> codes;
  } keys[] = {
      {"\x1bOx", {0, 72}},    {"\x1bOr", {0, 80}},    {"\x1bOt", {0, 75}}, {"\x1bOv", {0, 77}},
      {"\x1bOw", {0, 71}},    {"\x1bOq", {0, 79}},    {"\x1bOy", {0, 73}}, {"\x1bOs", {0, 81}},
      {"\x1bOp", {0, 82}},    {"\x1bOn", {0, 83}},    {"\x1bOu", {}},      {"\x1bOM", {13}},
      {"\x1bOk", {'+'}},      {"\x1bOm", {'-'}},      {"\x1bOj", {'*'}},   {"\x1bOo", {'/'}},
      {"\x1b[O3P", {0, 104}}, {"\x1b[O3S", {0, 107}},
  };
  std::string typed;
  std::vector<int> want;
  for (const auto& k : keys) {
    typed += k.bytes;
    want.insert(want.end(), k.codes.begin(), k.codes.end());
  }
  want.push_back('6');
  for (const char* term : {"st-256color", "xterm-256color"}) {
    SCOPED_TRACE(term);
    test::TempDir dir;
    test::PtyOptions options;
    options.argv = {test::built_program("cpoint-demo")};
    options.env = {{"TERM", term}, {"LANG", "C.UTF-8"}, {"CPOINT_RECORD", "rec"}};
    options.cwd = dir.path();
    test::PtyPeer peer(options);
    ASSERT_TRUE(peer.wait_for_output("6 - Exit"));
    EXPECT_EQ(peer.output().find("\x1b=") != std::string::npos, term == std::string("st-256color"));
    peer.type(typed + "6");
    EXPECT_EQ(peer.wait_exit(), 0);
    EXPECT_EQ(test::recorded_keys(dir.read("rec/trace.txt")), want);
  }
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
