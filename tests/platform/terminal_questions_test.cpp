// What is asked of the terminal, and what its answers change, at whatever moment they come: a
// pseudo-terminal peer answers each question as a kind of terminal does (as they were seen under
// Xvfb), at once, or held back until the test lets them go, or cut in two by a pause.
#include <fcntl.h>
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
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/terminal/fd_key_source.h"
#include "platform/linux/terminal/signals.h"
#include "platform/linux/terminal/terminal_display.h"
#include "platform/pc/keyboard.h"
#include "support/wait.h"

namespace platform {
namespace {

constexpr char kKittyQuery[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
constexpr char kStatusQuery[] = "\x1b[5n";
constexpr char kCursorQuery[] = "\x1b[6n";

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
  // The cursor's place (CSI 6 n) after kitty's query, and after the character é.
  std::string after_kitty_query{};
  std::string after_utf8{};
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
  // What the program has written after the first `from` bytes, once all it wrote before this
  // call has come: a mark written after it has.
  std::string written_after(std::size_t from) {
    const std::string mark = "<mark " + std::to_string(++marks_) + ">";
    if (write(slave_, mark.data(), mark.size()) != static_cast<ssize_t>(mark.size())) return "";
    if (!wait_for_received(mark)) return "";
    std::lock_guard<std::mutex> lock(mutex_);
    return received_.substr(from, received_.find(mark, from) - from);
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
        {kCursorQuery, &Answers::after_kitty_query},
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
          const bool after_utf8 = asked->answer == &Answers::after_kitty_query && first >= 2 &&
                                  received_.compare(first - 2, 2, "\xc3\xa9") == 0;
          answers += after_utf8 ? answers_.after_utf8 : answers_.*(asked->answer);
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
  int marks_ = 0;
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
// and only what it takes asked of it (kitty's query of every terminal not known to print it or
// make it a title, once it has said who it is), in as many batches as it takes. A multiplexer,
// which answers for itself, is asked at the first picture.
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
      // The second batch asks xterm how it sends Alt, and kitty's query.
      {"xterm_vt340", kXtermVt340, traits_of("", "xterm"), 2, "sixel", ColorMode::palette256, true},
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
      {"st_without_a_status_report", kSt, traits_of("", "st-256color", 256), 2, "blocks",
       ColorMode::palette256, true},
      {"tmux", kTmux, traits_of("", "tmux-256color", 256), 0, "blocks", ColorMode::palette256,
       false},
      {"mlterm", kMlterm, traits_of("", "mlterm"), 2, "sixel", ColorMode::palette256, true},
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

// kitty's query goes to every terminal that is not known to print it, and the answer decides:
// WezTerm, which names itself, gets kitty graphics; a terminal that prints it (the cursor has
// moved past it) has its screen drawn again; zutty, known by its answers, is not asked, and gets
// the keypad's application mode, without which its keypad sends digits.
TEST(TerminalQuestions, KittysQueryGoesToEveryTerminalNotKnownToPrintIt) {
  const Answers wezterm{.secondary_attributes = "\x1b[>1;277;0c",
                        .version = "\x1bP>|WezTerm 20230712-072601-f4abf8fd\x1b\\",
                        .kitty = "\x1b_Gi=31;OK\x1b\\",
                        .text_area = "\x1b[4;400;640t",
                        .attributes = "\x1b[?65;4;6;18;22c",
                        .after_kitty_query = "\x1b[2;1R"};
  const Answers printing{.attributes = "\x1b[?62;c", .after_kitty_query = "\x1b[2;32R"};
  const Answers zutty{.secondary_attributes = "\x1b[>64;0;0c",
                      .palette = "\x1b]4;255;rgb:eeee/eeee/eeee\x1b\\",
                      .attributes = "\x1b[?64;1;9;15;21;22c"};
  struct Case {
    const char* name;
    Answers answers;
    int batches;
    bool asked_for_kitty;
    const char* presenter;
    bool drawn_again;
    bool keypad_application;
  } cases[] = {
      {"wezterm", wezterm, 2, true, "kitty", false, false},
      {"a_terminal_that_prints_it", printing, 2, true, "blocks", true, false},
      {"zutty", zutty, 1, false, "blocks", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnsweringTerminal peer(c.answers);
    AskedTerminal t(peer, traits_of("truecolor", "xterm-256color", 256));
    TextScreen screen(80, 25);
    screen.write("6 - Exit");
    t.display.show_text(screen);
    ASSERT_TRUE(peer.wait_for_received("6 - Exit"));
    t.take_answers(peer, c.batches);
    EXPECT_EQ(peer.received().find(kKittyQuery) != std::string::npos, c.asked_for_kitty);
    const std::size_t before = peer.received().size();
    t.display.show_text(screen);
    EXPECT_EQ(peer.written_after(before).find("6 - Exit") != std::string::npos, c.drawn_again);
    EXPECT_EQ(peer.received().find("\x1b=") != std::string::npos, c.keypad_application);
    t.display.enter_graphics();
    EXPECT_STREQ(t.display.presenter()->name(), c.presenter);
  }
}

// A terminal under a locale that does not say UTF-8 (LANG unset, over a link that did not carry
// it) is asked whether it shows UTF-8, by a character written where the screen is drawn over it:
// one column is UTF-8. Its letters are the PC's whatever it says; where it shows UTF-8, the
// pictures are half blocks, else blank cells.
TEST(TerminalQuestions, ATerminalUnderALocaleWithoutUtf8IsAskedWhetherItShowsIt) {
  Answers xterm = kXtermVt340;
  xterm.attributes = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";  // no sixel
  xterm.after_kitty_query = "\x1b[2;1R";
  struct Case {
    const char* name;
    const char* after_utf8;
    bool half_blocks;
  } cases[] = {
      {"utf8", "\x1b[2;2R", true},
      {"two_columns", "\x1b[2;3R", false},
  };
  const TerminalEnvironment unset_locale{.term = "xterm", .codeset = "ANSI_X3.4-1968"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answers answers = xterm;
    answers.after_utf8 = c.after_utf8;
    AnsweringTerminal peer(answers);
    AskedTerminal t(peer, terminal_traits(unset_locale, TerminfoEntry{true, false, true, true, 8}));
    peer.send("\xc3\xa9");  // é, before any answer
    EXPECT_EQ(t.keys_until(peer), "\x82");
    t.take_answers(peer, 2);
    EXPECT_NE(peer.received().find("\x1b[2;1H\xc3\xa9\x1b[6n"), std::string::npos);
    peer.send("\xc3\xa9\xc3\x9f\xc3\x84");  // é ß Ä
    EXPECT_EQ(t.keys_until(peer), "\x82\xe1\x8e");
    t.display.enter_graphics();
    Framebuffer framebuffer(640, 480, kTextModeColors);
    framebuffer.put(100, 100, 5);
    const std::size_t before = peer.received().size();
    t.display.show_graphics(framebuffer);
    EXPECT_EQ(peer.written_after(before).find("\xe2\x96\x80") != std::string::npos, c.half_blocks);
  }
}

// A slow link, in the terminal's own time: the far end answers every question as xterm -ti
// vt340 does, `delay_ms` after it was asked, and the link delivers the answers whole, cut in two,
// each cut in its middle, or a byte every 40 ms; keys are typed before the answers and between
// them. No key is made of an answer, none typed is lost, and sixel and 256 colours come once the
// answers are in.
class SlowLink : public KeySource {
 public:
  enum class Cut { whole, in_two, each_in_its_middle, trickled };

  SlowLink(int delay_ms, Cut cut) : delay_ms_(delay_ms), cut_(cut) {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) std::abort();
    fcntl(master_, F_SETFL, O_NONBLOCK);
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  ~SlowLink() override {
    close(master_);
    close(slave_);
  }
  int slave() const { return slave_; }
  std::int64_t now_ms() const { return now_ms_; }
  // Keys the person types, one after the other, after the first `after_answers` answers have
  // left the terminal.
  void type_after(int after_answers, std::vector<std::string> keys) {
    typed_[after_answers] = std::move(keys);
  }
  // The batches of questions it is to wait for: the program writes the second once it has
  // taken the first's answers.
  void expect_batches(int n) { expected_batches_ = n; }

  Status read(Input input, int timeout_ms) override {
    take_questions();
    if (arriving_.empty() || (timeout_ms >= 0 && arriving_.front().at_ms > now_ms_ + timeout_ms)) {
      if (timeout_ms < 0) return Status::end;
      now_ms_ += timeout_ms;
      return Status::timeout;
    }
    const Piece next = arriving_.front();
    arriving_.pop_front();
    now_ms_ = std::max(now_ms_, next.at_ms);
    input.bytes.insert(input.bytes.end(), next.bytes.begin(), next.bytes.end());
    return Status::data;
  }

 private:
  struct Piece {
    std::int64_t at_ms;
    std::string bytes;
  };

  // The questions written since last time, answered as they come: a batch the program is still
  // to write is waited for once everything before it has arrived.
  void take_questions() {
    const bool batch_to_come = batches_ < expected_batches_ && arriving_.empty();
    const bool came = test::wait_until(
        [&] {
          char buffer[4096];
          for (ssize_t n; (n = ::read(master_, buffer, sizeof buffer)) > 0;)
            received_.append(buffer, static_cast<std::size_t>(n));
          return !batch_to_come || received_.find(kStatusQuery, scanned_) != std::string::npos;
        },
        batch_to_come ? 10'000 : 0, 1);
    if (!came) {
      ADD_FAILURE() << "batch " << batches_ + 1 << " was never asked";
      expected_batches_ = batches_;
    }
    // What the terminal sends, in order: its answers, and the keys typed after some of them,
    // which a person types a moment later (50 ms), never inside an answer.
    struct Write {
      std::string bytes;
      bool key;
    };
    std::vector<Write> writes;
    const auto type = [&](int after_answers) {
      if (auto keys = typed_.find(after_answers); keys != typed_.end())
        for (const std::string& key : keys->second) writes.push_back({key, true});
    };
    if (answers_ == 0 && !typed_before_) {
      typed_before_ = true;
      type(0);
    }
    for (;;) {
      std::size_t first = std::string::npos;
      const Answer* asked = nullptr;
      for (const Answer& a : kAnswers) {
        const std::size_t at = received_.find(a.question, scanned_);
        if (at < first) {
          first = at;
          asked = &a;
        }
      }
      if (asked == nullptr) break;
      scanned_ = first + std::string(asked->question).size();
      if (std::string(asked->question) == kStatusQuery) ++batches_;
      if (*asked->answer == '\0') continue;
      writes.push_back({asked->answer, false});
      type(++answers_);
    }
    if (writes.empty()) return;
    constexpr std::int64_t kKeyGapMs = 50;
    constexpr std::int64_t kPauseMs = 120;
    std::int64_t at_ms = std::max(now_ms_ + delay_ms_, next_at_ms_);
    const auto deliver = [&](std::string bytes) { arriving_.push_back({at_ms, std::move(bytes)}); };
    std::string answers;  // answers in a row, which the link cuts as one
    const auto deliver_answers = [&] {
      if (answers.empty()) return;
      switch (cut_) {
        case Cut::whole: deliver(answers); break;
        case Cut::in_two:
          deliver(answers.substr(0, answers.size() / 2));
          at_ms += kPauseMs;
          deliver(answers.substr(answers.size() / 2));
          break;
        case Cut::each_in_its_middle: break;  // cut as they were added
        case Cut::trickled:
          for (char b : answers) {
            deliver(std::string(1, b));
            at_ms += 40;
          }
          break;
      }
      answers.clear();
    };
    for (const Write& w : writes) {
      if (w.key) {
        deliver_answers();
        at_ms += kKeyGapMs;
        deliver(w.bytes);
        at_ms += kKeyGapMs;
      } else if (cut_ == Cut::each_in_its_middle) {
        deliver(w.bytes.substr(0, w.bytes.size() / 2));
        at_ms += kPauseMs;
        deliver(w.bytes.substr(w.bytes.size() / 2));
        at_ms += 1;
      } else {
        answers += w.bytes;
      }
    }
    deliver_answers();
    next_at_ms_ = at_ms + 1;
  }

  struct Answer {
    const char* question;
    const char* answer;
  };
  static constexpr Answer kAnswers[] = {
      {"\x1b[>0c", "\x1b[>19;379;0c"},
      {"\x1b[>0q", "\x1bP>|XTerm(379)\x1b\\"},
      {"\x1b[?2;4;0S", "\x1b[?2;0;1000;1000S"},
      {"\x1b]4;255;?\x07", "\x1b]4;255;rgb:eeee/eeee/eeee\x07"},
      {"\x1b[?1036$p", "\x1b[?1036;1$y"},
      {kCursorQuery, "\x1b[2;1R"},
      {"\x1b[0c", "\x1b[?63;1;2;4;6;9;15;16;22;28c"},
      {kStatusQuery, "\x1b[0n"},
      // Not answered: the pixel sizes (the kernel tells them), kitty's query.
      {"\x1b[14t", ""},
      {"\x1b[16t", ""},
      {kKittyQuery, ""},
  };

  int delay_ms_;
  Cut cut_;
  int master_ = -1;
  int slave_ = -1;
  std::int64_t now_ms_ = 0;
  std::int64_t next_at_ms_ = 0;  // nothing arrives before the last piece
  std::string received_;
  std::size_t scanned_ = 0;
  int batches_ = 0;
  int expected_batches_ = 0;
  int answers_ = 0;
  std::map<int, std::vector<std::string>> typed_;
  bool typed_before_ = false;
  std::deque<Piece> arriving_;
};

// The keyboard's side of a key source that the test keeps.
class Borrowed : public KeySource {
 public:
  explicit Borrowed(KeySource& source) : source_(source) {}
  Status read(Input input, int timeout_ms) override { return source_.read(input, timeout_ms); }

 private:
  KeySource& source_;
};

TEST(TerminalQuestions, AnswersOverASlowLinkAreNeverKeysWhateverTheDelayAndTheCuts) {
  using Cut = SlowLink::Cut;
  const std::pair<const char*, Cut> cuts[] = {{"whole", Cut::whole},
                                              {"cut_in_two", Cut::in_two},
                                              {"each_cut_in_its_middle", Cut::each_in_its_middle},
                                              {"trickled", Cut::trickled}};
  for (const int delay_ms : {0, 300, 1000, 2000}) {
    for (const auto& [cut_name, cut] : cuts) {
      SCOPED_TRACE(std::to_string(delay_ms) + " ms, " + cut_name);
      // Keys of one byte where the link trickles: a key's own bytes 40 ms apart are not one key.
      const bool whole_keys = cut != Cut::trickled;
      using Keys = std::vector<std::string>;
      const Keys before = whole_keys ? Keys{"a", "\x1bP"} : Keys{"a"};   // Alt+P among them
      const Keys between = whole_keys ? Keys{"\x1bX", "3"} : Keys{"3"};  // Alt+X
      SlowLink link(delay_ms, cut);
      link.expect_batches(2);
      // Before the answers, between the two batches, after them.
      link.type_after(0, before);
      link.type_after(6, between);
      link.type_after(10, {"x"});
      TerminalDisplay display(Terminal::adopt(dup(link.slave())), GraphicsKind::automatic,
                              traits_of("", "xterm"));
      Keyboard keyboard(std::make_unique<Borrowed>(link), [&link] { return link.now_ms(); });
      display.listen(keyboard);
      std::string keys;
      for (;;) {
        ASSERT_LT(link.now_ms(), 60'000)
            << "still reading; keys so far " << testing::PrintToString(keys);
        Keyboard::Result r = keyboard.wait();
        if (r.event == Keyboard::Event::reply) {
          display.take_reply(r.reply);
          continue;
        }
        if (r.event != Keyboard::Event::key) break;
        keys += static_cast<char>(r.code);
      }
      // Alt+P and Alt+X are 0 and their scan codes.
      const std::string want = whole_keys ? std::string(
                                                "a\0\x19\0\x2d"
                                                "3x",
                                                7)
                                          : "a3x";
      EXPECT_EQ(testing::PrintToString(keys), testing::PrintToString(want));
      display.enter_graphics();
      EXPECT_STREQ(display.presenter()->name(), "sixel");
      EXPECT_EQ(display.colors(), ColorMode::palette256);
    }
  }
}

}  // namespace
}  // namespace platform
