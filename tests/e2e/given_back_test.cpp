// Every way out gives the terminal back, seen in the bytes the terminal receives: the way Alt is
// sent (asked for as Esc and the key while the program runs), the screen, the pen and the cursor.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/pty_peer.h"
#include "support/temp_dir.h"

namespace {

const char kTakeAlt[] = "\x1b[?1036s\x1b[?1036h";
const char kGiveBack[] = "\x1b[0m\x1b[?25h\x1b[?1036r";

struct WayOut {
  const char* name;
  const char* keys;        // typed once the main screen is up
  const char* then_shows;  // what the terminal shows once they have been typed
  int signal;              // sent then, or 0
  int status;              // exit status, or the signal that ended it
  bool driver_file;
  bool in_graphics;
};

TEST(GivenBack, EveryWayOutGivesTheTerminalBack) {
  const WayOut ways[] = {
      {"6 at the menu", "6", nullptr, 0, 0, true, false},
      {"exit after a graphics error", "3x", "halt:", 0, 1, false, false},
      {"SIGTERM at the menu", "", nullptr, SIGTERM, SIGTERM, true, false},
      {"SIGHUP during a picture", "3", "\u2580", SIGHUP, SIGHUP, true, true},
  };
  for (const WayOut& way : ways) {
    SCOPED_TRACE(way.name);
    test::TempDir dir;
    if (way.driver_file) dir.put_driver_file();
    test::PtyPeer peer(80, 25);
    pid_t pid =
        peer.start({test::built_program("cpoint-demo")},
                   {"TERM=xterm-256color", "CPOINT_GRAPHICS=blocks", "LANG=C.UTF-8"}, dir.path());
    ASSERT_TRUE(peer.wait_for("6 - Exit"));
    EXPECT_TRUE(peer.received().starts_with(kTakeAlt));
    peer.type(way.keys);
    if (way.then_shows != nullptr) {
      ASSERT_TRUE(peer.wait_for(way.then_shows));
    }
    if (way.signal != 0) kill(pid, way.signal);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (way.signal != 0) {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), way.status);
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), way.status);
    }
    std::string all = peer.received();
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
  test::PtyPeer peer(80, 25);
  pid_t pid = peer.start({test::built_program("cpoint-demo")},
                         {"TERM=xterm-256color", "LANG=C.UTF-8"}, dir.path());
  ASSERT_TRUE(peer.wait_for("6 - Exit"));
  std::size_t before_stop = peer.received().size();
  kill(pid, SIGTSTP);
  ASSERT_TRUE(peer.wait_for(kGiveBack, before_stop));
  std::size_t before_continue = peer.received().size();
  kill(pid, SIGCONT);
  ASSERT_TRUE(peer.wait_for(kTakeAlt, before_continue));
  peer.type("6");
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(peer.received().ends_with(kGiveBack));
}

}  // namespace
