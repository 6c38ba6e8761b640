// Every way out gives the terminal back, seen in the bytes the terminal receives: the way Alt is
// sent (asked for as Esc and the key while the program runs), keypad transmit (terminfo's smkx
// while it runs, rmkx after), the screen, the pen and the cursor.
#include <signal.h>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/pty_peer.h"
#include "support/temp_dir.h"

namespace {

// As xterm-256color's terminfo entry has keypad transmit, without the keypad's application mode,
// which xterm does not need.
const char kTakeAlt[] = "\x1b[?1036s\x1b[?1036h\x1b[?1h";
const char kGiveBack[] = "\x1b[0m\x1b[?25h\x1b[?1036r\x1b[?1l";

struct WayOut {
  const char* name;
  const char* keys;        // typed once the main screen is up
  const char* then_shows;  // what the terminal shows once they have been typed
  int signal;              // sent then, or 0
  int status;              // exit status, 128 + n after signal n
  bool driver_file;
  bool in_graphics;
};

TEST(GivenBack, EveryWayOutGivesTheTerminalBack) {
  const WayOut ways[] = {
      {"6 at the menu", "6", nullptr, 0, 0, true, false},
      {"exit after a graphics error", "3x", "halt:", 0, 1, false, false},
      {"SIGTERM at the menu", "", nullptr, SIGTERM, 128 + SIGTERM, true, false},
      {"SIGHUP during a picture", "3", "\u2580", SIGHUP, 128 + SIGHUP, true, true},
  };
  for (const WayOut& way : ways) {
    SCOPED_TRACE(way.name);
    test::TempDir dir;
    if (way.driver_file) dir.put_driver_file();
    test::PtyOptions options;
    options.argv = {test::built_program("cpoint-demo")};
    options.env = {{"TERM", "xterm-256color"}, {"CPOINT_GRAPHICS", "blocks"}, {"LANG", "C.UTF-8"}};
    options.cwd = dir.path();
    test::PtyPeer peer(options);
    ASSERT_TRUE(peer.wait_for_output("6 - Exit"));
    EXPECT_TRUE(peer.output().starts_with(kTakeAlt));
    peer.type(way.keys);
    if (way.then_shows != nullptr) {
      ASSERT_TRUE(peer.wait_for_output(way.then_shows));
    }
    if (way.signal != 0) kill(peer.pid(), way.signal);
    EXPECT_EQ(peer.wait_exit(), way.status);
    std::string all = peer.settled_output();
    EXPECT_TRUE(all.ends_with(kGiveBack)) << all.substr(all.size() > 80 ? all.size() - 80 : 0);
    if (way.in_graphics) {
      EXPECT_NE(all.find("\x1b[?1049l", all.find("\u2580")), std::string::npos);
    }
  }
}

// A stop gives the terminal back to the shell; the continue takes it again.
TEST(GivenBack, AStopGivesTheTerminalBackAndTheContinueTakesItAgain) {
  test::TempDir dir;
  dir.put_driver_file();
  test::PtyOptions options;
  options.argv = {test::built_program("cpoint-demo")};
  options.env = {{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}};
  options.cwd = dir.path();
  options.job_control = true;  // so that the stop really stops it
  test::PtyPeer peer(options);
  ASSERT_TRUE(peer.wait_for_output("6 - Exit"));
  std::size_t before_stop = peer.output().size();
  kill(peer.pid(), SIGTSTP);
  ASSERT_TRUE(peer.wait_for_output(kGiveBack, before_stop));
  ASSERT_TRUE(peer.wait_state('T'));
  std::size_t before_continue = peer.settled_output().size();
  kill(peer.pid(), SIGCONT);
  ASSERT_TRUE(peer.wait_for_output(kTakeAlt, before_continue));
  peer.type("6");
  EXPECT_EQ(peer.wait_exit(), 0);
  EXPECT_TRUE(peer.settled_output().ends_with(kGiveBack));
}

}  // namespace
