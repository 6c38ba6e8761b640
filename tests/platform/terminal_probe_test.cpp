// Choosing how graphics reach the terminal, by asking it: a pseudo-terminal peer answers like a
// kitty terminal, a sixel terminal, a terminal with neither, or not at all.
#include "platform/terminal_probe.h"

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/key_source.h"
#include "platform/machine.h"
#include "platform/signals.h"
#include "platform/terminal_display.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

// The far end of a pseudo-terminal: it reads everything the program writes, and once it has seen
// the device attributes query, waits `delay_ms` and sends `reply`.
class TerminalPeer {
 public:
  TerminalPeer(std::string reply, int delay_ms) : reply_(std::move(reply)), delay_ms_(delay_ms) {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) std::abort();
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    ioctl(master_, TIOCSWINSZ, &ws);
    thread_ = std::thread([this] { run(); });
  }
  ~TerminalPeer() {
    stop_ = true;
    thread_.join();
    close(master_);
  }
  int slave() const { return slave_; }
  std::string received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }
  void send(const std::string& bytes) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    (void)n;
  }

 private:
  void run() {
    bool replied = false;
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 10) > 0 && (p.revents & POLLIN)) {
        char buffer[4096];
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) {
          std::lock_guard<std::mutex> lock(mutex_);
          received_.append(buffer, static_cast<std::size_t>(n));
        }
      }
      if (!replied && received().find("\x1b[c") != std::string::npos) {
        replied = true;
        if (delay_ms_ >= 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms_));
          send(reply_);
        }
      }
    }
  }

  std::string reply_;
  int delay_ms_;
  int master_ = -1;
  int slave_ = -1;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string received_;
  std::thread thread_;
};

std::string typed_text(const std::vector<std::uint8_t>& typed) {
  return {typed.begin(), typed.end()};
}

TEST(TerminalProbe, ThePresenterFollowsTheReplies) {
  struct Case {
    const char* name;
    std::string reply;
    const char* presenter;
  } cases[] = {
      {"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c", "kitty"},
      {"kitty_and_sixel", "\x1b_Gi=31;OK\x1b\\\x1b[?63;4;22c", "kitty"},
      {"sixel", "\x1b[?2;0;800;480S\x1b[4;500;800t\x1b[6;20;10t\x1b[?63;1;2;4;6;9;15;22c", "sixel"},
      {"neither", "\x1b[?1;2c", "blocks"},
      {"graphics_reply_after_the_attributes", "\x1b[?62;22c\x1b_Gi=31;OK\x1b\\", "blocks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalPeer peer(c.reply, 5);
    TerminalDisplay display(Terminal::adopt(dup(peer.slave())), GraphicsKind::automatic,
                            TerminalTraits{ColorMode::truecolor});
    std::vector<std::uint8_t> typed = display.enter_graphics();
    ASSERT_NE(display.presenter(), nullptr);
    EXPECT_STREQ(display.presenter()->name(), c.presenter);
    EXPECT_EQ(typed_text(typed).find("\x1b_G"), std::string::npos) << "a reply was taken for keys";
    EXPECT_EQ(typed_text(typed).find("\x1b[?"), std::string::npos) << "a reply was taken for keys";
  }
}

TEST(TerminalProbe, KeysTypedAmongTheRepliesAreKept) {
  std::vector<std::uint8_t> pending;
  std::string input = "a\x1b_Gi=31;OK\x1b\\b\x1b[A\x1b[6;20;10tc\x1b[?62;4c";
  pending.assign(input.begin(), input.end());
  ProbeReplies replies;
  EXPECT_EQ(typed_text(take_probe_replies(pending, replies)), "ab\x1b[Ac");
  EXPECT_TRUE(pending.empty());
  EXPECT_TRUE(replies.answered);
  EXPECT_TRUE(replies.kitty_graphics);
  EXPECT_TRUE(replies.sixel);
  EXPECT_EQ(replies.cell_width_px, 10);
  EXPECT_EQ(replies.cell_height_px, 20);

  // A reply split across two reads is completed by the second.
  ProbeReplies split;
  std::string first = "x\x1b[?63;", second = "4c";
  pending.assign(first.begin(), first.end());
  EXPECT_EQ(typed_text(take_probe_replies(pending, split)), "x");
  pending.insert(pending.end(), second.begin(), second.end());
  EXPECT_EQ(typed_text(take_probe_replies(pending, split)), "");
  EXPECT_TRUE(split.sixel);
}

TEST(TerminalProbe, ASilentTerminalGetsBlocksWithinTheTimeLimit) {
  TerminalPeer peer("", -1);
  TerminalDisplay display(Terminal::adopt(dup(peer.slave())), GraphicsKind::automatic,
                          TerminalTraits{ColorMode::truecolor});
  auto start = std::chrono::steady_clock::now();
  display.enter_graphics();
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_STREQ(display.presenter()->name(), "blocks");
  EXPECT_GE(waited, std::chrono::milliseconds(kProbeTimeoutMs));
  EXPECT_LT(waited, std::chrono::milliseconds(1000)) << "it hung on a silent terminal";
}

TEST(TerminalProbe, TheLinuxConsoleIsNotAskedForKitty) {
  const char* term = std::getenv("TERM");
  std::string saved = term ? term : "";
  setenv("TERM", "linux", 1);
  {
    TerminalPeer peer("\x1b[?6c", 0);
    TerminalDisplay display(Terminal::adopt(dup(peer.slave())), GraphicsKind::automatic,
                            TerminalTraits{ColorMode::ansi16});
    display.enter_graphics();
    EXPECT_STREQ(display.presenter()->name(), "blocks");
    EXPECT_EQ(peer.received().find("\x1b_G"), std::string::npos);
  }
  if (term)
    setenv("TERM", saved.c_str(), 1);
  else
    unsetenv("TERM");
}

// A reply that comes too late, and keys typed meanwhile: getch sees the keys and nothing of the
// reply.
TEST(TerminalProbe, NoReplyByteReachesGetch) {
  test::TempDir dir;
  dir.put_driver_file();
  test::ChangeDirectory cd(dir.path());
  TerminalPeer peer("k\x1b_Gi=31;OK\x1b\\\x1b[?62;4;22c\x1b[4;500;800tz", 150);
  int slave = dup(peer.slave());
  Machine::Hardware hardware;
  hardware.keys = std::make_unique<FdKeySource>(slave, signals::wake_fd());
  hardware.display = std::make_unique<TerminalDisplay>(
      Terminal::adopt(slave), GraphicsKind::automatic, TerminalTraits{ColorMode::truecolor});
  Machine::install(std::make_unique<Machine>(std::move(hardware)));
  std::int16_t driver = 0, mode = 0;
  initgraph(&driver, &mode, "");
  ASSERT_EQ(graphresult(), 0);
  EXPECT_EQ(getch(), 'k');
  EXPECT_EQ(getch(), 'z');
  closegraph();
  Machine::Hardware empty;
  empty.keys = std::make_unique<FdKeySource>(-1, -1);
  Machine::install(std::make_unique<Machine>(std::move(empty)));
}

}  // namespace
}  // namespace platform
