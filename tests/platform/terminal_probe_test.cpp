// Choosing how graphics reach the terminal, by asking it: a pseudo-terminal peer answers like a
// kitty terminal, a sixel terminal, a terminal with neither, a hostile one, or not at all. The
// answers come through the keyboard, which keeps the keys typed among them.
#include "platform/linux/terminal/terminal_probe.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>

#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/linux/terminal/fd_key_source.h"
#include "platform/linux/terminal/terminal_display.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace platform {
namespace {

constexpr char kAttributesQuery[] = "\x1b[0c";

// The far end of a pseudo-terminal, played by the test itself, in its own thread and in order: it
// reads what the display writes there, and once it has seen the device attributes query it answers
// `reply` `delay_ms` later, whole or a byte a millisecond, or echoes the questions as a line
// without a terminal would. The keyboard reads its answers from it directly, in the terminal's own
// time: its clock moves only as the terminal sends, or as it stays quiet for as long as the
// keyboard waits, so a slow machine can neither split a reply nor make a pause that the terminal
// did not.
class TerminalPeer {
 public:
  enum class Mode { whole, byte_by_byte, echo };

  TerminalPeer(std::string reply, int delay_ms, Mode mode = Mode::whole, int width_px = 0,
               int height_px = 0)
      : reply_(std::move(reply)), delay_ms_(delay_ms), mode_(mode) {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) std::abort();
    fcntl(master_, F_SETFL, O_NONBLOCK);
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    ws.ws_xpixel = static_cast<unsigned short>(width_px);
    ws.ws_ypixel = static_cast<unsigned short>(height_px);
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  ~TerminalPeer() {
    close(master_);
    close(slave_);
  }
  TerminalPeer(const TerminalPeer&) = delete;
  TerminalPeer& operator=(const TerminalPeer&) = delete;

  int slave() const { return slave_; }
  std::int64_t now_ms() const { return now_ms_; }

  // What the display has written, once `needle` is among it; fails after five seconds without.
  std::string received_by(const std::string& needle) {
    if (!take_written_until(needle))
      ADD_FAILURE() << "never written: " << testing::PrintToString(needle);
    return received_;
  }
  // Bytes the terminal sends now, after whatever it still has to send.
  void send(const std::string& bytes) { arriving_.push_back({now_ms_, bytes}); }

  // One read of the keyboard, `timeout_ms` of the terminal's time at the most (-1: no limit).
  // Once the terminal has nothing more to send, the wait with no limit is the end of its input.
  KeySource::Status read(std::vector<std::uint8_t>& out, int timeout_ms) {
    answer_once_asked();
    if (arriving_.empty() || (timeout_ms >= 0 && arriving_.front().at_ms > now_ms_ + timeout_ms)) {
      if (timeout_ms < 0) return KeySource::Status::end;
      now_ms_ += timeout_ms;
      return KeySource::Status::timeout;
    }
    const Bytes next = arriving_.front();
    arriving_.pop_front();
    now_ms_ = std::max(now_ms_, next.at_ms);
    out.insert(out.end(), next.text.begin(), next.text.end());
    return KeySource::Status::data;
  }

 private:
  struct Bytes {
    std::int64_t at_ms;
    std::string text;
  };

  // Reads what the display has written until `needle` is among it, five seconds at the most.
  bool take_written_until(const std::string& needle) {
    return test::wait_until(
        [&] {
          char buffer[4096];
          for (ssize_t n; (n = ::read(master_, buffer, sizeof buffer)) > 0;)
            received_.append(buffer, static_cast<std::size_t>(n));
          return received_.find(needle) != std::string::npos;
        },
        5'000, 1);
  }

  void answer_once_asked() {
    if (replied_ || delay_ms_ < 0) return;
    replied_ = true;
    if (!take_written_until(kAttributesQuery)) {
      ADD_FAILURE() << "the terminal was never asked for its attributes";
      return;
    }
    const std::int64_t at_ms = now_ms_ + delay_ms_;
    if (mode_ == Mode::echo) {
      arriving_.push_back({at_ms, received_});
    } else if (mode_ == Mode::byte_by_byte) {
      for (std::size_t i = 0; i < reply_.size(); ++i)
        arriving_.push_back({at_ms + static_cast<std::int64_t>(i), reply_.substr(i, 1)});
    } else {
      arriving_.push_back({at_ms, reply_});
    }
  }

  std::string reply_;
  int delay_ms_;  // -1: it never answers
  Mode mode_;
  int master_ = -1;
  int slave_ = -1;
  bool replied_ = false;
  std::int64_t now_ms_ = 0;
  std::deque<Bytes> arriving_;
  std::string received_;
};

// The keyboard's side of the peer.
class PeerKeys : public KeySource {
 public:
  explicit PeerKeys(TerminalPeer& peer) : peer_(peer) {}
  Status read(Input input, int timeout_ms) override { return peer_.read(input.bytes, timeout_ms); }

 private:
  TerminalPeer& peer_;
};

std::size_t count(const std::string& haystack, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1))
    ++n;
  return n;
}

// A display on the peer's terminal, and the keyboard that reads it: in the terminal's time, or,
// for a test of the wait itself, from the pseudo-terminal in the machine's time.
struct ProbedTerminal {
  enum class Time { terminal, machine };

  explicit ProbedTerminal(TerminalPeer& peer, GraphicsKind graphics = GraphicsKind::automatic,
                          Time time = Time::terminal,
                          const TerminalTraits& traits = TerminalTraits{ColorMode::truecolor})
      : display(Terminal::adopt(dup(peer.slave())), graphics, traits),
        keyboard(time == Time::terminal
                     ? Keyboard(std::make_unique<PeerKeys>(peer), [&peer] { return peer.now_ms(); })
                     : Keyboard(std::make_unique<FdKeySource>(BorrowedFd(peer.slave())))) {
    display.listen(keyboard);
  }

  // The keys the terminal sends until it has nothing more to send; replies on the way are given
  // to the display.
  std::string keys_sent(const TerminalPeer& peer) {
    constexpr std::int64_t kLimitMs = 10'000;  // of the terminal's time: far beyond any answer
    std::string keys;
    for (;;) {
      if (peer.now_ms() > kLimitMs) {
        ADD_FAILURE() << "still reading after " << kLimitMs << " ms; keys so far: \"" << keys
                      << '"';
        return keys;
      }
      Keyboard::Result r = keyboard.wait();
      if (r.event == Keyboard::Event::reply) {
        display.take_reply(r.reply);
        continue;
      }
      if (r.event != Keyboard::Event::key) return keys;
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
    EXPECT_EQ(t.keys_sent(peer), c.keys);
    EXPECT_STREQ(t.display.presenter()->name(), "blocks");
    TerminalSize size = t.display.graphics_size();
    EXPECT_EQ(size.width_px, c.width_px);
    EXPECT_EQ(size.height_px, c.height_px);
  }
}

TEST(TerminalProbe, ASilentTerminalGetsBlocksWithinTheTimeLimitOncePerRun) {
  TerminalPeer peer("", -1);
  ProbedTerminal t(peer, GraphicsKind::automatic, ProbedTerminal::Time::machine);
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
    ProbedTerminal t(peer, GraphicsKind::automatic, ProbedTerminal::Time::terminal,
                     terminal_traits("truecolor", name, {}));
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
  // The machine goes before the peer its keys read, whatever the test finds.
  struct Uninstall {
    ~Uninstall() {
      Machine::Hardware empty;
      empty.keys = std::make_unique<FdKeySource>(BorrowedFd());
      Machine::install(std::make_unique<Machine>(std::move(empty)));
    }
  } uninstall;
  Machine::Hardware hardware;
  hardware.keys = std::make_unique<PeerKeys>(peer);
  auto display =
      std::make_unique<TerminalDisplay>(Terminal::adopt(dup(peer.slave())), GraphicsKind::automatic,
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
}

}  // namespace
}  // namespace platform
