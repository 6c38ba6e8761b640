// The real program over a slow link, as a student on a university's server has it: a
// pseudo-terminal whose far end answers every question as xterm -ti vt340 does, but 400 ms late.
// The program chooses as it would nearby (sixel, 256 colours), and no key waits for the answers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"
#include "support/pty_peer.h"
#include "support/recording.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRoundTripMs = 400;
constexpr int kWithinMs = 20'000;  // anything the program does here, on a loaded machine

constexpr char kEnterGraphics[] = "\x1b[?1049h";
constexpr char kLeaveGraphics[] = "\x1b[?1049l";
constexpr char kSixel[] = "\x1bPq";
constexpr char kHalfBlock[] = "\xe2\x96\x80";
constexpr char kColour256[] = "38;5;";  // a foreground of the 256-colour palette

// xterm -ti vt340's answers, as it gave them under Xvfb, to each question the program asks.
struct Answer {
  const char* question;
  const char* answer;
};
const Answer kXtermVt340[] = {
    {"\x1b[>0c", "\x1b[>19;379;0c"},
    {"\x1b[>0q", "\x1bP>|XTerm(379)\x1b\\"},
    {"\x1b[?2;4;0S", "\x1b[?2;0;1000;1000S"},
    {"\x1b[14t", ""},
    {"\x1b[16t", ""},
    {"\x1b]4;255;?\x07", "\x1b]4;255;rgb:eeee/eeee/eeee\x07"},
    {"\x1b[?1036$p", "\x1b[?1036;1$y"},
    {"\x1b[0c", "\x1b[?63;1;2;4;6;9;15;16;22;28c"},
    {"\x1b[5n", "\x1b[0n"},
};

// The link's far end: it watches what the program writes and types each answer kRoundTripMs
// after it saw the question; with `hold_until`, not before the program has also written that.
class SlowTerminal {
 public:
  SlowTerminal(test::PtyPeer& peer, std::string hold_until = "")
      : peer_(peer), hold_until_(std::move(hold_until)), thread_([this] { run(); }) {}
  ~SlowTerminal() {
    stop_ = true;
    thread_.join();
  }
  // The status questions answered so far: the batches of questions it has answered whole.
  int batches_answered() const { return batches_answered_; }

 private:
  struct Due {
    Clock::time_point at;
    std::string answer;
    bool ends_a_batch;
  };

  void run() {
    std::size_t scanned = 0;
    std::vector<Due> due;
    bool held = !hold_until_.empty();
    while (!stop_) {
      const std::string out = peer_.output();
      const Clock::time_point now = Clock::now();
      for (;;) {
        std::size_t first = std::string::npos;
        const Answer* asked = nullptr;
        for (const Answer& a : kXtermVt340) {
          const std::size_t at = out.find(a.question, scanned);
          if (at < first) {
            first = at;
            asked = &a;
          }
        }
        if (asked == nullptr) break;
        scanned = first + std::string(asked->question).size();
        due.push_back({now + std::chrono::milliseconds(kRoundTripMs), asked->answer,
                       std::string(asked->question) == "\x1b[5n"});
      }
      if (held && out.find(hold_until_) != std::string::npos) {
        held = false;
        // The held answers go a round trip after the program got there.
        for (Due& d : due) d.at = std::max(d.at, now + std::chrono::milliseconds(kRoundTripMs));
      }
      while (!held && !due.empty() && due.front().at <= now) {
        peer_.type(due.front().answer);
        if (due.front().ends_a_batch) ++batches_answered_;
        due.erase(due.begin());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  test::PtyPeer& peer_;
  std::string hold_until_;
  std::atomic<bool> stop_{false};
  std::atomic<int> batches_answered_{0};
  std::thread thread_;
};

struct SlowLinkRun {
  SlowLinkRun() {
    dir.put_driver_file();
    test::PtyOptions options;
    options.argv = {test::built_program("cpoint-demo")};
    // A terminal that says it has sixteen colours, and says nothing of the rest.
    options.env = {
        {"TERM", "xterm"}, {"COLORTERM", ""}, {"LANG", "C.UTF-8"}, {"CPOINT_RECORD", "rec"}};
    options.cwd = dir.path();
    peer = std::make_unique<test::PtyPeer>(options);
  }
  std::vector<int> keys() { return test::recorded_keys(dir.read("rec/trace.txt")); }

  test::TempDir dir;
  std::unique_ptr<test::PtyPeer> peer;
};

// A key typed before any answer has come is not kept waiting for them: the picture comes, in
// half blocks; the answers that come after it make it sixel, and the main screen after it comes
// in 256 colours.
TEST(SlowLink, AKeyTypedBeforeTheAnswersIsNotKeptWaitingAndTheAnswersCountWhenTheyCome) {
  SlowLinkRun run;
  test::PtyPeer& peer = *run.peer;
  SlowTerminal link(peer, /*hold_until=*/kEnterGraphics);
  ASSERT_TRUE(peer.wait_for_output("6 - Exit", 0, kWithinMs));
  peer.type("3");
  // The answers are held until the picture is up: it cannot have waited for them.
  ASSERT_TRUE(peer.wait_for_output(kEnterGraphics, 0, kWithinMs));
  const std::size_t graphics = peer.output().find(kEnterGraphics);
  ASSERT_TRUE(peer.wait_for_output(kHalfBlock, graphics, kWithinMs)) << "no picture at all";
  EXPECT_TRUE(peer.wait_for_output(kSixel, graphics, kWithinMs)) << "the answers never counted";
  peer.type("x");
  ASSERT_TRUE(peer.wait_for_output(kLeaveGraphics, graphics, kWithinMs));
  const std::size_t text = peer.output().find(kLeaveGraphics, graphics);
  EXPECT_TRUE(peer.wait_for_output(kColour256, text, kWithinMs)) << "sixteen colours still";
  peer.type("6");
  EXPECT_EQ(peer.wait_exit(kWithinMs), 0);
  EXPECT_EQ(run.keys(), (std::vector<int>{'3', 'x', '6'}))
      << "a key lost, or an answer taken for one";
}

// Answers that are in by the time of the first picture choose it: sixel from the start, on a
// menu drawn again in 256 colours when the palette's answer came.
TEST(SlowLink, AnswersInBeforeTheFirstPictureChooseIt) {
  SlowLinkRun run;
  test::PtyPeer& peer = *run.peer;
  SlowTerminal link(peer);
  ASSERT_TRUE(peer.wait_for_output("6 - Exit", 0, kWithinMs));
  // The first batch, and xterm's second (how it sends Alt), are answered: the menu is drawn
  // again in 256 colours.
  ASSERT_TRUE(peer.wait_for_output(kColour256, 0, kWithinMs))
      << "the palette's answer never counted";
  const auto deadline = Clock::now() + std::chrono::milliseconds(kWithinMs);
  while (link.batches_answered() < 2 && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(link.batches_answered(), 2);
  peer.type("3");
  ASSERT_TRUE(peer.wait_for_output(kEnterGraphics, 0, kWithinMs));
  const std::size_t graphics = peer.output().find(kEnterGraphics);
  ASSERT_TRUE(peer.wait_for_output(kSixel, graphics, kWithinMs));
  const std::string picture = peer.output().substr(graphics);
  EXPECT_EQ(picture.substr(0, picture.find(kSixel)).find(kHalfBlock), std::string::npos)
      << "half blocks before the sixel picture";
  peer.type("x6");
  EXPECT_EQ(peer.wait_exit(kWithinMs), 0);
  EXPECT_EQ(run.keys(), (std::vector<int>{'3', 'x', '6'}));
}

}  // namespace
