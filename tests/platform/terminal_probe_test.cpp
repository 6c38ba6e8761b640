// Choosing how graphics reach the terminal, by asking it: a pseudo-terminal peer answers like a
// kitty terminal, a sixel terminal, a terminal with neither, a hostile one, or not at all. The
// answers come through the keyboard, which keeps the keys typed among them.
#include "platform/linux/terminal/terminal_probe.h"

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
#include "platform/linux/terminal/fd_key_source.h"
#include "platform/linux/terminal/signals.h"
#include "platform/linux/terminal/terminal_display.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

constexpr char kAttributesQuery[] = "\x1b[0c";

// The far end of a pseudo-terminal: it reads everything the program writes, and once it has seen
// the device attributes query, waits `delay_ms` and sends `reply`. It can send the reply a byte
// at a time, and can echo what it reads as a line without a terminal would.
class TerminalPeer {
 public:
  enum class Mode { whole, byte_by_byte, echo };

  TerminalPeer(std::string reply, int delay_ms, Mode mode = Mode::whole, int width_px = 0,
               int height_px = 0)
      : reply_(std::move(reply)), delay_ms_(delay_ms), mode_(mode) {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) std::abort();
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    ws.ws_xpixel = static_cast<unsigned short>(width_px);
    ws.ws_ypixel = static_cast<unsigned short>(height_px);
    ioctl(master_, TIOCSWINSZ, &ws);
    thread_ = std::thread([this] { run(); });
  }
  ~TerminalPeer() {
    stop_ = true;
    thread_.join();
    close(master_);
    close(slave_);
  }
  int slave() const { return slave_; }
  std::string received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }
  // What it has read once `needle` is among it, or after two seconds without.
  std::string received_by(const std::string& needle) {
    for (int i = 0; i < 200 && received().find(needle) == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return received();
  }
  void send(const std::string& bytes) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    (void)n;
  }
  // Waits until its reply has gone whole, when it gives one: a key typed in the middle of it
  // would be part of it.
  void wait_replied() {
    for (int i = 0; i < 1000 && delay_ms_ >= 0 && !reply_sent_; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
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
          if (mode_ == Mode::echo && !replied)
            send(std::string(buffer, static_cast<std::size_t>(n)));
        }
      }
      if (!replied && received().find(kAttributesQuery) != std::string::npos) {
        replied = true;
        if (delay_ms_ >= 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms_));
          if (mode_ == Mode::byte_by_byte) {
            for (char c : reply_) {
              send(std::string(1, c));
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
          } else {
            send(reply_);
          }
        }
        reply_sent_ = true;
      }
    }
  }

  std::string reply_;
  int delay_ms_;
  Mode mode_;
  int master_ = -1;
  int slave_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<bool> reply_sent_{false};
  std::mutex mutex_;
  std::string received_;
  std::thread thread_;
};

std::size_t count(const std::string& haystack, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1))
    ++n;
  return n;
}

// A display on the peer's terminal, and the keyboard that reads it.
struct ProbedTerminal {
  explicit ProbedTerminal(TerminalPeer& peer, GraphicsKind graphics = GraphicsKind::automatic,
                          const TerminalTraits& traits = TerminalTraits{ColorMode::truecolor})
      : display(Terminal::adopt(dup(peer.slave())), graphics, traits),
        keyboard(std::make_unique<FdKeySource>(BorrowedFd(peer.slave()))) {
    display.listen(keyboard);
  }

  // The keys typed up to `marker`, which the test sends itself; replies on the way are given to
  // the display.
  std::string keys_until(TerminalPeer& peer, char marker) {
    peer.wait_replied();
    peer.send(std::string(1, marker));
    std::string keys;
    for (;;) {
      Keyboard::Result r = keyboard.wait();
      if (r.event == Keyboard::Event::reply) {
        display.take_reply(r.reply);
        continue;
      }
      if (r.event != Keyboard::Event::key || r.code == static_cast<std::uint8_t>(marker))
        return keys;
      keys += static_cast<char>(r.code);
    }
  }

  TerminalDisplay display;
  Keyboard keyboard;
};

// Whatever a terminal answers, the sizes stay those a terminal can have, the wait stays bounded,
// and the keys typed among the replies are kept in order.
TEST(TerminalProbe, HostileRepliesAreBoundedAndNeverKeys) {
  using Mode = TerminalPeer::Mode;
  const int assumed_w = 80 * 8, assumed_h = 25 * 16;  // an 8 × 16 cell
  struct Case {
    const char* name;
    std::string reply;
    Mode mode;
    int width_px, height_px;
    std::string keys;
  } cases[] = {
      {"cell", "\x1b[6;20;10t\x1b[?62;c", Mode::whole, 800, 500, ""},
      {"text_area", "\x1b[4;500;800t\x1b[?62;c", Mode::whole, 800, 500, ""},
      {"huge_cell", "\x1b[6;99999;99999t\x1b[?62;c", Mode::whole, assumed_w, assumed_h, ""},
      {"huge_text_area", "\x1b[4;99999;99999t\x1b[?62;c", Mode::whole, assumed_w, assumed_h, ""},
      {"overflowing_cell", "\x1b[6;99999999999999999999;10t\x1b[?62;c", Mode::whole, assumed_w,
       assumed_h, ""},
      {"negative_cell", "\x1b[6;-20;-10t\x1b[?62;c", Mode::whole, assumed_w, assumed_h, ""},
      {"zero_cell", "\x1b[6;0;0t\x1b[?62;c", Mode::whole, assumed_w, assumed_h, ""},
      {"text_area_not_the_windows", "\x1b[4;25;80t\x1b[?62;c", Mode::whole, assumed_w, assumed_h,
       ""},
      {"overlong", "\x1b[6;" + std::string(300, '0') + "20;10t\x1b[?62;c", Mode::whole, assumed_w,
       assumed_h, ""},
      {"split_byte_by_byte", "\x1b]11;rgb:0/0/0\x1b\\\x1b[6;20;10t\x1b[?62;c", Mode::byte_by_byte,
       800, 500, ""},
      {"among_keys",
       "a\x1b[6;20;10tb\x1b]11;rgb:0/0/0\x07"
       "c\x1b[?62;c"
       "d",
       Mode::whole, 800, 500, "abcd"},
      {"unterminated_size", "\x1b[6;20;10", Mode::whole, assumed_w, assumed_h, ""},
      {"unterminated_string_then_attributes", "\x1b_Gi=31;OK\x1b[?62;c", Mode::whole, assumed_w,
       assumed_h, ""},
      {"echoed", "", Mode::echo, assumed_w, assumed_h, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalPeer peer(c.reply, 2, c.mode);
    ProbedTerminal t(peer);
    t.display.enter_graphics();
    EXPECT_EQ(t.keys_until(peer, '~'), c.keys);
    EXPECT_STREQ(t.display.presenter()->name(), "blocks");
    TerminalSize size = t.display.graphics_size();
    EXPECT_EQ(size.width_px, c.width_px);
    EXPECT_EQ(size.height_px, c.height_px);
  }
}

TEST(TerminalProbe, ASilentTerminalGetsBlocksWithinTheTimeLimitOncePerRun) {
  TerminalPeer peer("", -1);
  ProbedTerminal t(peer);
  auto start = std::chrono::steady_clock::now();
  t.display.enter_graphics();
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_STREQ(t.display.presenter()->name(), "blocks");
  EXPECT_GE(waited, std::chrono::milliseconds(kFirstPictureWaitMs));
  EXPECT_LT(waited, std::chrono::milliseconds(1000)) << "it hung on a silent terminal";
  t.display.leave_graphics();
  t.display.enter_graphics();
  EXPECT_EQ(count(peer.received_by("\x1b[?1049l"), kAttributesQuery), 1U) << "asked again";
}

TEST(TerminalProbe, TerminalsThatPrintItAreNotAskedForKitty) {
  for (const char* name : {"linux", "rxvt-unicode-256color"}) {
    SCOPED_TRACE(name);
    TerminalPeer peer("\x1b[?6c", 0);
    ProbedTerminal t(peer, GraphicsKind::automatic, terminal_traits("truecolor", name, {}));
    t.display.enter_graphics();
    EXPECT_STREQ(t.display.presenter()->name(), "blocks");
    EXPECT_EQ(peer.received_by("\x1b[2J").find("\x1b_G"), std::string::npos);
  }
}

TEST(TerminalProbe, ASetPresenterWithoutSizesAsksForThem) {
  TerminalPeer peer("\x1b[6;20;10t\x1b[?62;c", 2);
  ProbedTerminal t(peer, GraphicsKind::sixel);
  t.display.enter_graphics();
  EXPECT_STREQ(t.display.presenter()->name(), "sixel");
  EXPECT_NE(peer.received_by("\x1b[16t").find("\x1b[16t"), std::string::npos);
  EXPECT_EQ(t.display.graphics_size().width_px, 800);
}

// A reply that comes too late, and keys typed meanwhile: getch sees the keys and nothing of the
// reply.
TEST(TerminalProbe, NoReplyByteReachesGetch) {
  test::TempDir dir;
  dir.put_driver_file();
  test::ChangeDirectory cd(dir.path());
  TerminalPeer peer("k\x1b_Gi=31;OK\x1b\\\x1b[?62;4;22c\x1b[4;500;800t\x1bP1$r0m\x1b\\z", 150);
  int slave = dup(peer.slave());
  Machine::Hardware hardware;
  hardware.keys = std::make_unique<FdKeySource>(BorrowedFd(slave), BorrowedFd(signals::wake_fd()));
  auto display = std::make_unique<TerminalDisplay>(Terminal::adopt(slave), GraphicsKind::automatic,
                                                   TerminalTraits{ColorMode::truecolor});
  hardware.reply_listener = display.get();
  hardware.display = std::move(display);
  Machine::install(std::make_unique<Machine>(std::move(hardware)));
  std::int16_t driver = 0, mode = 0;
  initgraph(&driver, &mode, "");
  ASSERT_EQ(graphresult(), 0);
  EXPECT_EQ(getch(), 'k');
  EXPECT_EQ(getch(), 'z');
  closegraph();
  Machine::Hardware empty;
  empty.keys = std::make_unique<FdKeySource>(BorrowedFd());
  Machine::install(std::make_unique<Machine>(std::move(empty)));
}

}  // namespace
}  // namespace platform
