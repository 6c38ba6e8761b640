// What is asked of the terminal, and what its answers change, at whatever moment they come: a
// pseudo-terminal peer answers each question as a kind of terminal does (as they were seen under
// Xvfb), at once, or held back until the test lets them go, or cut in two by a pause.
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/terminal/fd_key_source.h"
#include "platform/linux/terminal/signals.h"
#include "platform/linux/terminal/terminal_display.h"
#include "platform/pc/keyboard.h"

namespace platform {
namespace {

constexpr char kKittyQuery[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
constexpr char kStatusQuery[] = "\x1b[5n";

// What a kind of terminal answers to each question the program asks; empty: nothing.
struct Answers {
  std::string secondary_attributes{};  // CSI > 0 c
  std::string version{};               // CSI > 0 q
  std::string kitty{};                 // the kitty query
  std::string sixel_geometry{};        // CSI ? 2;4;0 S
  std::string text_area{};             // CSI 14 t
  std::string cell{};                  // CSI 16 t
  std::string palette{};               // OSC 4;255;?
  std::string alt_mode{};              // CSI ? 1036 $ p
  std::string attributes{};            // CSI 0 c
  std::string status = "\x1b[0n";      // CSI 5 n
};

const Answers kXtermVt340{.secondary_attributes = "\x1b[>19;379;0c",
                          .version = "\x1bP>|XTerm(379)\x1b\\",
                          .sixel_geometry = "\x1b[?2;0;1000;1000S",
                          .palette = "\x1b]4;255;rgb:eeee/eeee/eeee\x07",
                          .alt_mode = "\x1b[?1036;1$y",
                          .attributes = "\x1b[?63;1;2;4;6;9;15;16;22;28c"};
const Answers kKitty{.secondary_attributes = "\x1b[>1;4000;26c",
                     .version = "\x1bP>|kitty(0.26.5)\x1b\\",
                     .kitty = "\x1b_Gi=31;OK\x1b\\",
                     .text_area = "\x1b[4;400;639t",
                     .cell = "\x1b[6;20;9t",
                     .palette = "\x1b]4;255;rgb:eeee/eeee/eeee\x1b\\",
                     .attributes = "\x1b[?62;c"};
const Answers kKonsole{.secondary_attributes = "\x1b[>1;115;0c",
                       .version = "\x1bP>|Konsole 22.12.3\x1b\\",
                       .kitty = "\x1b_Gi=31;OK\x1b\\",
                       .sixel_geometry = "\x1b[?2;0;16384;16384S",
                       .text_area = "\x1b[4;504;880t",
                       .cell = "\x1b[6;18;8t",
                       .palette = "\x1b]4;255;rgb:eeee/eeee/eeee\x07",
                       .attributes = "\x1b[?62;1;4c"};
// qterminal, urxvt and Eterm print kitty's query; tmux and GNU screen make it a title.
const Answers kQterminal{.secondary_attributes = "\x1b[>0;115;0c", .attributes = "\x1b[?1;2c"};
const Answers kEterm{.text_area = "\x1b[4;343;504t"};
const Answers kSt{
    .palette = "\x1b]4;255;rgb:eeee/eeee/eeee\x07", .attributes = "\x1b[?6c", .status = ""};
const Answers kTmux{.secondary_attributes = "\x1b[>84;0;0c",
                    .version = "\x1bP>|tmux 3.3a\x1b\\",
                    .attributes = "\x1b[?1;2c"};
const Answers kMlterm{.secondary_attributes = "\x1b[>24;279;0c",
                      .sixel_geometry = "\x1b[?1;3;0S",
                      .text_area = "\x1b[4;528;800t",
                      .cell = "\x1b[6;22;10t",
                      .palette = "\x1b]4;255;rgb:eeee/eeee/eeee\x1b\\",
                      .alt_mode = "\x1b[?1036;1$y",
                      .attributes = "\x1b[?63;1;2;3;4;6;7;15;18;22;29c"};

// The far end of a pseudo-terminal: it reads everything the program writes and answers each
// question it knows, in the order asked. Answers can be held back, and cut after a byte count with
// a pause between the two parts. Keys are typed with send().
class AnsweringTerminal {
 public:
  explicit AnsweringTerminal(Answers answers, bool hold = false, int width_px = 0,
                             int height_px = 0)
      : answers_(std::move(answers)), held_(hold) {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) std::abort();
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    ws.ws_xpixel = static_cast<unsigned short>(width_px);
    ws.ws_ypixel = static_cast<unsigned short>(height_px);
    ioctl(master_, TIOCSWINSZ, &ws);
    thread_ = std::thread([this] { run(); });
  }
  ~AnsweringTerminal() {
    if (cutter_.joinable()) cutter_.join();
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
  // How many batches of questions it has been asked (each ends with the status question).
  int batches() {
    std::lock_guard<std::mutex> lock(mutex_);
    return batches_;
  }
  // Waits until the program has written `text`.
  bool wait_for_received(const std::string& text) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10),
                             [&] { return received_.find(text) != std::string::npos; });
  }
  // Waits until it has been asked `n` batches and has answered them (or holds the answers).
  bool wait_for_batches(int n) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return batches_ >= n; });
  }
  void send(const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
      ssize_t n = write(master_, bytes.data() + at, bytes.size() - at);
      if (n <= 0) return;
      at += static_cast<std::size_t>(n);
    }
  }
  // Lets the answers held so far go; every later one goes at once. With `cut_after`, the answers
  // go in two parts, cut after the first `cut_after` in them, as a slow link may cut them: the
  // second once the program has read the first, and longer than the Esc pause after it. The
  // parts go from a thread of their own, while the program reads; `marker` goes after them.
  void release(const std::string& cut_after, char marker) {
    std::string answers;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      held_ = false;
      answers.swap(pending_);
    }
    const std::size_t at = cut_after.empty() ? std::string::npos : answers.find(cut_after);
    if (at == std::string::npos) {
      send(answers + marker);
      return;
    }
    const std::size_t cut = at + cut_after.size();
    cutter_ = std::thread([this, answers, cut, marker] {
      send(answers.substr(0, cut));
      for (int waited_ms = 0; unread() > 0 && waited_ms < 10'000; ++waited_ms)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::this_thread::sleep_for(std::chrono::milliseconds(KeyDecoder::kEscPauseMs * 3));
      send(answers.substr(cut) + marker);
    });
  }
  // Calls `then` from its own thread once the program has written `text`.
  void on_output(std::string text, std::function<void()> then) {
    std::lock_guard<std::mutex> lock(mutex_);
    trigger_ = std::move(text);
    then_ = std::move(then);
  }

 private:
  struct Question {
    const char* bytes;
    const std::string Answers::*answer;
  };

  // The bytes typed that the program has not read yet.
  int unread() const {
    int n = 0;
    return ioctl(slave_, FIONREAD, &n) == 0 ? n : 0;
  }

  void run() {
    const Question questions[] = {
        {"\x1b[>0c", &Answers::secondary_attributes},
        {"\x1b[>0q", &Answers::version},
        {kKittyQuery, &Answers::kitty},
        {"\x1b[?2;4;0S", &Answers::sixel_geometry},
        {"\x1b[14t", &Answers::text_area},
        {"\x1b[16t", &Answers::cell},
        {"\x1b]4;255;?\x07", &Answers::palette},
        {"\x1b[?1036$p", &Answers::alt_mode},
        {"\x1b[0c", &Answers::attributes},
        {kStatusQuery, &Answers::status},
    };
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 10) <= 0 || (p.revents & POLLIN) == 0) continue;
      char buffer[4096];
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) continue;
      std::string answers;
      std::function<void()> then;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        received_.append(buffer, static_cast<std::size_t>(n));
        // Every question from where the last one ended, in the order asked.
        for (;;) {
          std::size_t first = std::string::npos;
          const Question* asked = nullptr;
          for (const Question& q : questions) {
            std::size_t at = received_.find(q.bytes, scanned_);
            if (at < first) {
              first = at;
              asked = &q;
            }
          }
          if (asked == nullptr) break;
          answers += answers_.*(asked->answer);
          scanned_ = first + std::string(asked->bytes).size();
          if (asked->answer == &Answers::status) ++batches_;
        }
        if (held_) {
          pending_ += answers;
          answers.clear();
        }
        if (!trigger_.empty() && received_.find(trigger_) != std::string::npos) {
          then.swap(then_);
          trigger_.clear();
        }
      }
      send(answers);
      changed_.notify_all();
      if (then) then();
    }
  }

  Answers answers_;
  bool held_;
  int master_ = -1;
  int slave_ = -1;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string received_;
  std::size_t scanned_ = 0;
  int batches_ = 0;
  std::string pending_;
  std::string trigger_;
  std::function<void()> then_;
  std::thread thread_;
  std::thread cutter_;
};

// A display on the peer's terminal, and the keyboard that reads it, as the machine has them.
struct AskedTerminal {
  AskedTerminal(AnsweringTerminal& peer, const TerminalTraits& traits,
                GraphicsKind graphics = GraphicsKind::automatic)
      : display(Terminal::adopt(dup(peer.slave())), graphics, traits),
        keyboard(std::make_unique<FdKeySource>(BorrowedFd(peer.slave()))) {
    display.listen(keyboard);
  }

  // The keys typed up to `marker`, which the peer types after everything it has sent so far:
  // the replies on the way are handed to the display, as the machine hands them at a key wait.
  std::string keys_until(AnsweringTerminal& peer, char marker = '~') {
    peer.send(std::string(1, marker));
    return keys_until_marker(marker);
  }
  std::string keys_until_marker(char marker) {
    std::string keys;
    for (;;) {
      Keyboard::Result r = keyboard.wait();
      if (r.event == Keyboard::Event::reply) {
        display.take_reply(r.reply);
        continue;
      }
      if (r.event == Keyboard::Event::wake) {
        display.woken();
        continue;
      }
      if (r.event != Keyboard::Event::key || r.code == static_cast<std::uint8_t>(marker))
        return keys;
      keys += static_cast<char>(r.code);
    }
  }

  // Takes the answers to `batches` batches of questions, as key waits would.
  void take_answers(AnsweringTerminal& peer, int batches) {
    for (int b = 1; b <= batches; ++b) {
      ASSERT_TRUE(peer.wait_for_batches(b)) << "batch " << b << " never asked";
      EXPECT_EQ(keys_until(peer), "") << "an answer was taken for keys";
    }
  }

  TerminalDisplay display;
  Keyboard keyboard;
};

TerminalTraits traits_of(const char* colorterm, const char* term, int colors = 8) {
  return terminal_traits(colorterm, term, TerminfoEntry{true, false, true, true, colors, "", ""});
}

// Each terminal, its answers taken before the first picture: the picture it shows, the colours,
// and only what it takes asked of it (kitty's query only of those that have said they are kitty
// or Konsole), in as many batches as it takes. A multiplexer, which answers for itself, is asked
// at the first picture.
TEST(TerminalQuestions, EachTerminalIsAskedWhatItTakesAndGetsThePictureItShows) {
  struct Case {
    const char* name;
    Answers answers;
    TerminalTraits traits;
    int batches;  // asked before the first picture
    const char* presenter;
    ColorMode colors;
    bool asked_for_kitty;
  } cases[] = {
      // The second batch asks xterm how it sends Alt.
      {"xterm_vt340", kXtermVt340, traits_of("", "xterm"), 2, "sixel", ColorMode::palette256,
       false},
      {"kitty_by_its_term", kKitty, traits_of("truecolor", "xterm-kitty"), 1, "kitty",
       ColorMode::truecolor, true},
      {"kitty_by_its_answers", kKitty, traits_of("truecolor", "xterm-256color", 256), 2, "kitty",
       ColorMode::truecolor, true},
      {"konsole", kKonsole, traits_of("", "xterm-256color", 256), 2, "kitty", ColorMode::palette256,
       true},
      {"qterminal", kQterminal, traits_of("truecolor", "xterm-256color", 256), 1, "blocks",
       ColorMode::truecolor, false},
      {"eterm_without_device_attributes", kEterm, traits_of("", "Eterm"), 1, "blocks",
       ColorMode::ansi16, false},
      {"st_without_a_status_report", kSt, traits_of("", "st-256color", 256), 1, "blocks",
       ColorMode::palette256, false},
      {"tmux", kTmux, traits_of("", "tmux-256color", 256), 0, "blocks", ColorMode::palette256,
       false},
      {"mlterm", kMlterm, traits_of("", "mlterm"), 1, "sixel", ColorMode::palette256, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnsweringTerminal peer(c.answers);
    AskedTerminal t(peer, c.traits);
    t.take_answers(peer, c.batches);
    t.display.enter_graphics();
    ASSERT_NE(t.display.presenter(), nullptr);
    EXPECT_STREQ(t.display.presenter()->name(), c.presenter);
    EXPECT_EQ(t.display.colors(), c.colors);
    EXPECT_EQ(peer.received().find(kKittyQuery) != std::string::npos, c.asked_for_kitty);
    EXPECT_EQ(peer.batches(), std::max(c.batches, 1)) << "asked more than it takes";
  }
}

// Over a slow link the answers come after the first picture, or cut in two by a pause longer
// than the Esc pause: they are used all the same, from when they come. A signal while the first
// picture waits ends neither the wait nor what the answers decide. Nothing of them is a key.
TEST(TerminalQuestions, AnswersThatComeLateAreUsedFromThen) {
  struct Case {
    const char* name;
    const char* cut_after;  // empty: in one piece
    bool signal_in_the_wait;
  } cases[] = {
      {"after_the_first_picture", "", false},
      {"cut_after_an_esc", "\x1b", false},
      {"cut_inside_the_device_attributes", "\x1b[?6", false},
      {"with_a_resize_in_the_wait", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnsweringTerminal peer(kXtermVt340, /*hold=*/true);
    AskedTerminal t(peer, traits_of("", "xterm"));
    const pthread_t program = pthread_self();
    if (c.signal_in_the_wait)
      peer.on_output(kEnterGraphics, [program] { pthread_kill(program, SIGWINCH); });
    t.display.enter_graphics();
    ASSERT_STREQ(t.display.presenter()->name(), "blocks") << "nothing had come";
    EXPECT_EQ(t.display.colors(), ColorMode::ansi16);
    peer.release(c.cut_after, '~');
    EXPECT_EQ(t.keys_until_marker('~'), "") << "an answer was taken for keys";
    t.take_answers(peer, 2);
    EXPECT_STREQ(t.display.presenter()->name(), "sixel");
    EXPECT_EQ(t.display.colors(), ColorMode::palette256);
  }
}

// What xterm says of its Alt decides how a character with the eighth bit is read: a letter where
// it sends Alt as Esc, Alt and a key where it still sets the eighth bit.
TEST(TerminalQuestions, HowXtermSaysItSendsAltDecidesWhatTheEighthBitIs) {
  struct Case {
    const char* name;
    std::string alt_mode;
    std::string keys;
  } cases[] = {
      {"as_esc", "\x1b[?1036;1$y", "\x8c"},  // î, code page 437's 140
      {"with_the_eighth_bit", "\x1b[?1036;2$y", std::string("\0\x31", 2)},  // Alt+N
      {"not_said", "", "\x8c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answers answers = kXtermVt340;
    answers.alt_mode = c.alt_mode;
    AnsweringTerminal peer(answers);
    AskedTerminal t(peer, traits_of("", "xterm"));
    t.take_answers(peer, 2);
    peer.send("\xc3\xae");
    EXPECT_EQ(t.keys_until(peer), c.keys);
  }
}

// A presenter that is set, on a terminal whose pixels the kernel tells, needs no answer for its
// first picture; the sixel geometry, asked, is taken when it comes, as the largest picture. kitty
// graphics that are set are not asked about.
TEST(TerminalQuestions, ASetPresenterTakesTheGeometryWhenItComes) {
  AnsweringTerminal peer(Answers{.status = ""}, false, 800, 500);
  AskedTerminal t(peer, traits_of("truecolor", "xterm-256color", 256), GraphicsKind::sixel);
  t.display.enter_graphics();
  EXPECT_STREQ(t.display.presenter()->name(), "sixel");
  EXPECT_NE(peer.received().find("\x1b[?2;4;0S"), std::string::npos);

  Framebuffer framebuffer(640, 480, Palette{});
  framebuffer.put(639, 479, 5);
  t.display.show_graphics(framebuffer);
  peer.send("\x1b[?2;0;320;240S");  // the answer, late
  EXPECT_EQ(t.keys_until(peer), "");
  t.display.show_graphics(framebuffer);
  EXPECT_TRUE(peer.wait_for_received("\"1;1;320;240")) << "the picture within the geometry";
  EXPECT_NE(peer.received().find("\"1;1;640;480"), std::string::npos)
      << "the first picture, uncapped";

  AnsweringTerminal kitty_peer(kKitty, false, 800, 500);
  AskedTerminal kitty(kitty_peer, traits_of("truecolor", "xterm-kitty"), GraphicsKind::kitty);
  kitty.take_answers(kitty_peer, 1);
  kitty.display.enter_graphics();
  EXPECT_STREQ(kitty.display.presenter()->name(), "kitty");
  EXPECT_EQ(kitty_peer.received().find(kKittyQuery), std::string::npos);
}

}  // namespace
}  // namespace platform
