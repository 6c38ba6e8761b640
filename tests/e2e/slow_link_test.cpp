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
    {"\x1b[6n", "\x1b[2;1R"},  // the cursor's place, on the second row where it was put
    {"\x1b[0c", "\x1b[?63;1;2;4;6;9;15;16;22;28c"},
    {"\x1b[5n", "\x1b[0n"},
};

// The link's far end: it watches what the program writes and types each answer `round_trip_ms`
// after it saw the question; with `hold_until`, not before the program has also written that;
// with `cut_pause_ms`, each answer cut in its middle by a pause that long.
class SlowTerminal {
 public:
  explicit SlowTerminal(test::PtyPeer& peer, std::string hold_until = "",
                        int round_trip_ms = kRoundTripMs, int cut_pause_ms = 0)
      : peer_(peer),
        hold_until_(std::move(hold_until)),
        round_trip_ms_(round_trip_ms),
        cut_pause_ms_(cut_pause_ms),
        thread_([this] { run(); }) {}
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
        const std::string answer = asked->answer;
        const bool ends_a_batch = std::string(asked->question) == "\x1b[5n";
        auto at = std::max(now + std::chrono::milliseconds(round_trip_ms_),
                           due.empty() ? now : due.back().at);
        if (cut_pause_ms_ > 0 && answer.size() > 1) {
          due.push_back({at, answer.substr(0, answer.size() / 2), false});
          at += std::chrono::milliseconds(cut_pause_ms_);
          due.push_back({at, answer.substr(answer.size() / 2), ends_a_batch});
        } else {
          due.push_back({at, answer, ends_a_batch});
        }
      }
      if (held && out.find(hold_until_) != std::string::npos) {
        held = false;
        // The held answers go a round trip after the program got there.
        for (Due& d : due) d.at = std::max(d.at, now + std::chrono::milliseconds(round_trip_ms_));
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
  int round_trip_ms_;
  int cut_pause_ms_;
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

  // A key leaves the picture that began at `graphics`: the main screen comes in 256 colours; 6
  // ends the program, and the keys were the three typed.
  void back_to_the_menu_then_six(std::size_t graphics) {
    peer->type("x");
    ASSERT_TRUE(peer->wait_for_output(kLeaveGraphics, graphics, kWithinMs));
    const std::size_t text = peer->output().find(kLeaveGraphics, graphics);
    EXPECT_TRUE(peer->wait_for_output(kColour256, text, kWithinMs)) << "sixteen colours still";
    peer->type("6");
    EXPECT_EQ(peer->wait_exit(kWithinMs), 0);
    EXPECT_EQ(keys(), (std::vector<int>{'3', 'x', '6'}))
        << "a key lost, or an answer taken for one";
  }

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
  run.back_to_the_menu_then_six(graphics);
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

// A second away, each answer cut in its middle by 60 ms, as a real xterm -ti vt340 was seen to
// answer over such a link: nothing of the answers is a key (its device attributes typed 4 ; 6,
// which left item 3, started item 4 and ended the program), the picture turns sixel and the
// main screen 256 colours once they are in.
TEST(SlowLink, ASecondAwayWithEachAnswerCutInItsMiddleNothingOfThemIsAKey) {
  SlowLinkRun run;
  test::PtyPeer& peer = *run.peer;
  SlowTerminal link(peer, "", /*round_trip_ms=*/1000, /*cut_pause_ms=*/60);
  ASSERT_TRUE(peer.wait_for_output("6 - Exit", 0, kWithinMs));
  peer.type("3");
  ASSERT_TRUE(peer.wait_for_output(kEnterGraphics, 0, kWithinMs));
  const std::size_t graphics = peer.output().find(kEnterGraphics);
  EXPECT_TRUE(peer.wait_for_output(kSixel, graphics, kWithinMs)) << "the answers never counted";
  const auto deadline = Clock::now() + std::chrono::milliseconds(kWithinMs);
  while (link.batches_answered() < 2 && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(link.batches_answered(), 2);
  run.back_to_the_menu_then_six(graphics);
}

}  // namespace
