// The real program in the terminals people use, each under Xvfb as it comes: what a person sees
// (screenshots compared with the recording's own text snapshots and picture) and what each key
// of that terminal reaches the program as (the recording's key lines).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"
#include "support/recording.h"
#include "support/screenshot_view.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "support/x_terminal.h"

namespace {

using Codes = std::vector<int>;

// ---------------------------------------------------------------------------------------------
// The terminals.

// Where each terminal's cells are, with its window at the top-left corner and the fonts it uses
// as it comes, is in its row below.

enum class Pictures { kPixels, kBlocks };  // sixel or kitty graphics, or half blocks in cells
enum class Colors { kVga, kAnsi };         // the PC's own colours, or the terminal's 16 ANSI ones

struct TerminalCase {
  const char* name;
  const char* term;  // the TERM it sets
  test::Emulator emulator;
  test::CellLayout layout;
  Pictures pictures = Pictures::kPixels;
  Colors colors = Colors::kVga;
  bool cursor_seen_on_black = true;  // urxvt draws it in its own foreground, black as it comes
  const char* alt_n = "\xC3\xAE";    // what Alt+N sends as the terminal comes: U+00EE, or Esc n
  std::set<std::string> taken{};     // keys it keeps for itself: not pressed
  std::map<std::string, Codes> sends_as{};  // keys that send another key's bytes, and its codes
};

void PrintTo(const TerminalCase& t, std::ostream* out) { *out << t.name; }

// Scrolling back and pasting, in all but kitty, which only pastes.
const std::set<std::string> kScrollAndPaste = {"shift+Prior", "shift+Next", "shift+Insert"};

std::set<std::string> with(std::set<std::string> keys, const std::set<std::string>& more) {
  keys.insert(more.begin(), more.end());
  return keys;
}

// mlterm's own shortcuts as it comes: new windows, ptys and split screens.
const std::set<std::string> kMltermShortcuts = {"shift+F1", "shift+F2", "shift+F3", "shift+F4",
                                                "shift+F5", "shift+F6", "shift+F7", "ctrl+F1",
                                                "ctrl+F2",  "ctrl+F3",  "ctrl+F4"};

const TerminalCase kTerminals[] = {
    {.name = "Xterm",
     .term = "xterm",
     .emulator = test::Emulator::kXterm,
     .layout = {3, 3, 6, 13},
     .pictures = Pictures::kBlocks,
     .taken = kScrollAndPaste},
    {.name = "XtermVt340",
     .term = "xterm",
     .emulator = test::Emulator::kXtermVt340,
     .layout = {3, 3, 6, 13},
     .taken = kScrollAndPaste},
    {.name = "RxvtUnicode",
     .term = "rxvt-unicode-256color",
     .emulator = test::Emulator::kRxvtUnicode,
     .layout = {14, 2, 6, 13},
     .pictures = Pictures::kBlocks,
     .cursor_seen_on_black = false,
     .alt_n = "\x1Bn",
     .taken = with(kScrollAndPaste, {"alt+s"}),  // and its scrollback search
     // Shift+F1 and Shift+F2 send the bytes of F11 and F12.
     .sends_as = {{"shift+F1", {0, 0x85}}, {"shift+F2", {0, 0x86}}}},
    {.name = "ScreenInXterm",
     .term = "screen",
     .emulator = test::Emulator::kScreenInXterm,
     .layout = {3, 3, 6, 13},
     .pictures = Pictures::kBlocks,
     .colors = Colors::kAnsi,  // screen folds other colours to the outer xterm's eight
     .taken = with(kScrollAndPaste, {"ctrl+a"})},  // and screen's command key
    {.name = "Kitty",
     .term = "xterm-kitty",
     .emulator = test::Emulator::kKitty,
     .layout = {0, 0, 9, 20},
     .alt_n = "\x1Bn",
     .taken = {"shift+Insert"}},
    {.name = "Mlterm",
     .term = "mlterm",
     .emulator = test::Emulator::kMlterm,
     .layout = {16, 2, 10, 22},
     .taken = with(kScrollAndPaste, kMltermShortcuts)},
};

// ---------------------------------------------------------------------------------------------
// The keys: the PC's codes for each key, as getch returns them.

struct KeyCase {
  std::string keysym;  // as xdotool names it
  Codes codes;
};

// A key without a character: its second code alone, with Shift, with Ctrl and with Alt.
struct NamedKey {
  const char* keysym;
  int plain, shift, ctrl, alt;
};

constexpr NamedKey kNamedKeys[] = {
    {"Up", 0x48, 0x48, 0x8D, 0x98},     {"Down", 0x50, 0x50, 0x91, 0xA0},
    {"Left", 0x4B, 0x4B, 0x73, 0x9B},   {"Right", 0x4D, 0x4D, 0x74, 0x9D},
    {"Home", 0x47, 0x47, 0x77, 0x97},   {"End", 0x4F, 0x4F, 0x75, 0x9F},
    {"Prior", 0x49, 0x49, 0x84, 0x99},  {"Next", 0x51, 0x51, 0x76, 0xA1},
    {"Insert", 0x52, 0x52, 0x92, 0xA2}, {"Delete", 0x53, 0x53, 0x93, 0xA3},
    {"F11", 0x85, 0x87, 0x89, 0x8B},    {"F12", 0x86, 0x88, 0x8A, 0x8C},
};

std::vector<KeyCase> key_table() {
  std::vector<KeyCase> keys = {{"Return", {13}}, {"Tab", {9}},       {"shift+Tab", {0, 0x0F}},
                               {"Escape", {27}}, {"BackSpace", {8}}, {"ctrl+space", {0, 0x03}}};
  auto add = [&](const std::string& keysym, const NamedKey& k) {
    keys.push_back({keysym, {0, k.plain}});
    keys.push_back({"shift+" + keysym, {0, k.shift}});
    keys.push_back({"ctrl+" + keysym, {0, k.ctrl}});
    keys.push_back({"alt+" + keysym, {0, k.alt}});
  };
  for (const NamedKey& k : kNamedKeys) add(k.keysym, k);
  for (int i = 0; i < 10; ++i)
    add("F" + std::to_string(i + 1), {"", 0x3B + i, 0x54 + i, 0x5E + i, 0x68 + i});
  for (char c = 'a'; c <= 'z'; ++c) keys.push_back({std::string("ctrl+") + c, {c - 'a' + 1}});
  // Alt+letters by the PC's scan codes, row by row of the keyboard.
  const std::pair<const char*, int> rows[] = {
      {"qwertyuiop", 0x10}, {"asdfghjkl", 0x1E}, {"zxcvbnm", 0x2C}};
  for (const auto& [letters, first] : rows)
    for (int i = 0; letters[i] != '\0'; ++i)
      keys.push_back({std::string("alt+") + letters[i], {0, first + i}});
  for (int d = 1; d <= 9; ++d) keys.push_back({"alt+" + std::to_string(d), {0, 0x77 + d}});
  keys.push_back({"alt+0", {0, 0x81}});
  return keys;
}

// ---------------------------------------------------------------------------------------------
// Colours as each terminal shows them.

test::ShownColors text_colors(Colors colors) {
  // The 256-colour palette is a few steps off the PC's colours.
  return colors == Colors::kAnsi ? test::xterm_ansi_colors() : test::pc_colors(12);
}

test::ShownColors picture_colors(const TerminalCase& t) {
  // Sixel colours travel as percentages: a step or two off.
  return t.pictures == Pictures::kPixels ? test::pc_colors(3) : text_colors(t.colors);
}

// ---------------------------------------------------------------------------------------------
// One terminal running the program with a recording.

// How long, on a loaded machine, a terminal and the program may take to start, and a terminal
// to show what the program wrote.
constexpr int kStartsWithinMs = 20'000;
constexpr int kShownWithinMs = 10'000;

// The title the terminal's window takes once the program has ended.
constexpr const char* kEndedTitle = "cpoint-demo ended";

class RealTerminal : public testing::TestWithParam<TerminalCase> {
 protected:
  void SetUp() override {
    if (!test::installed(GetParam().emulator)) GTEST_SKIP() << "terminal not installed";
    dir_.put_driver_file();
    std::string command = "cd '" + dir_.path().string() + "' && echo \"$TERM\" > term.txt && " +
                          "env CPOINT_RECORD=rec " + test::built_program("cpoint-demo") +
                          "; echo $? > status.new; printf '\\033]0;" + kEndedTitle +
                          "\\007'; mv status.new status; stty raw -echo; " +
                          "dd bs=1 count=2 of=alt.new 2>/dev/null; mv alt.new alt; exec sleep 600";
    terminal_ = std::make_unique<test::XTerminal>(GetParam().emulator, command);
    ASSERT_TRUE(terminal_->ready()) << "the terminal's window never came up";
    ASSERT_TRUE(wait_for_snapshot(1, "txt")) << "the main screen never waited for a key";
    EXPECT_EQ(dir_.read("term.txt"), std::string(GetParam().term) + "\n");
  }

  bool wait_for_snapshot(int n, const char* kind) {
    return test::wait_until(
        [&] { return std::filesystem::exists(dir_.file(test::snapshot_name(n) + "." + kind)); },
        kStartsWithinMs);
  }

  test::TextSnapshot snapshot(int n) {
    test::TextSnapshot snap;
    EXPECT_TRUE(test::wait_until(
        [&] {
          snap = test::read_text_snapshot(dir_.read(test::snapshot_name(n) + ".txt"));
          return snap.complete();
        },
        kStartsWithinMs))
        << test::snapshot_name(n) << ".txt is incomplete";
    return snap;
  }

  // Waits until the terminal shows the text screen of snapshot n, and says what differs if not.
  void expect_text_screen(int n) {
    test::TextSnapshot snap = snapshot(n);
    if (!snap.complete()) return;
    test::ShownColors colors = text_colors(GetParam().colors);
    std::vector<std::string> wrong;
    bool shown = test::wait_until(
        [&] {
          wrong = test::text_differences(terminal_->screenshot(), snap, GetParam().layout, colors);
          return wrong.empty();
        },
        kShownWithinMs);
    if (!shown) {
      std::string list;
      for (std::size_t i = 0; i < wrong.size() && i < 8; ++i) list += "\n  " + wrong[i];
      ADD_FAILURE() << wrong.size() << " cells differ from " << test::snapshot_name(n) << ".txt"
                    << keep_screenshot("text-" + std::to_string(n)) << ":" << list;
    }
    if (GetParam().cursor_seen_on_black) {
      // The cursor may blink: wait for it.
      EXPECT_TRUE(test::wait_until(
          [&] {
            return test::cursor_seen(terminal_->screenshot(), snap, GetParam().layout, colors);
          },
          kShownWithinMs))
          << "no cursor at column " << snap.cursor_col + 1 << ", row " << snap.cursor_row + 1;
    }
  }

  // Keeps what the terminal shows in the test's folder of the build, for a person to look at.
  std::string keep_screenshot(const std::string& what) {
    std::string name = std::string(GetParam().name) + "-" + what + ".png";
    test::write_png(terminal_->screenshot(), name);
    return " (seen: " + std::filesystem::absolute(name).string() + ")";
  }

  std::vector<int> keys_recorded() { return test::recorded_keys(dir_.read("rec/trace.txt")); }

  test::TempDir dir_;
  std::unique_ptr<test::XTerminal> terminal_;
};

TEST_P(RealTerminal, ShowsTheMainScreenItemThreeAndTheScreenAfterSix) {
  const TerminalCase& t = GetParam();
  test::TextSnapshot main_screen = snapshot(1);
  {
    SCOPED_TRACE("the main screen");
    expect_text_screen(1);
  }

  terminal_->key("3");
  ASSERT_TRUE(wait_for_snapshot(2, "png")) << "item 3 never waited for a key";
  {
    SCOPED_TRACE("item 3");
    test::PictureSeen seen;
    bool right = test::wait_until(
        [&] {
          seen = test::look_at_item_three(terminal_->screenshot(), t.layout, main_screen.cols(),
                                          main_screen.rows(), picture_colors(t),
                                          t.pictures == Pictures::kBlocks);
          return seen.faults.empty();
        },
        kShownWithinMs);
    std::string faults;
    for (std::size_t i = 0; i < seen.faults.size() && i < 8; ++i) faults += "\n  " + seen.faults[i];
    EXPECT_TRUE(right) << keep_screenshot("picture") << " picture at " << seen.left << ","
                       << seen.top << ", " << seen.width << " x " << seen.height << ":" << faults;
    RecordProperty("picture", std::to_string(seen.width) + " x " + std::to_string(seen.height) +
                                  " at " + std::to_string(seen.left) + "," +
                                  std::to_string(seen.top));
    if (seen.width > 0) {
      // As large as the text area lets it be, in the middle; in the PC's proportions where the
      // terminal shows pixels (half blocks are not square).
      int area_w = main_screen.cols() * t.layout.cell_width_px;
      int area_h = main_screen.rows() * t.layout.cell_height_px;
      if (t.pictures == Pictures::kPixels) {
        EXPECT_LE(std::abs(seen.width * 3 - seen.height * 4), 8)
            << seen.width << " x " << seen.height;
      }
      EXPECT_GE(std::max(seen.width * 100 / area_w, seen.height * 100 / area_h), 85)
          << seen.width << " x " << seen.height << " in " << area_w << " x " << area_h;
      int left_gap = seen.left - t.layout.left_px;
      int right_gap = t.layout.left_px + area_w - (seen.left + seen.width);
      int top_gap = seen.top - t.layout.top_px;
      int bottom_gap = t.layout.top_px + area_h - (seen.top + seen.height);
      EXPECT_LE(std::abs(left_gap - right_gap), t.layout.cell_width_px + 2);
      EXPECT_LE(std::abs(top_gap - bottom_gap), t.layout.cell_height_px + 2);
    }
  }

  terminal_->key("x");
  ASSERT_TRUE(wait_for_snapshot(3, "txt"));
  {
    SCOPED_TRACE("the main screen again");
    expect_text_screen(3);
  }

  terminal_->key("6");
  ASSERT_TRUE(test::wait_until([&] { return dir_.read("status") == "0\n"; }, kStartsWithinMs))
      << "status " << dir_.read("status");
  ASSERT_TRUE(test::wait_until([&] { return terminal_->title() == kEndedTitle; }, kStartsWithinMs))
      << "the title is " << terminal_->title();
  {
    SCOPED_TRACE("after 6");
    expect_text_screen(3);
  }
  // The terminal's own way of sending Alt is given back.
  terminal_->key("alt+n");
  EXPECT_TRUE(test::wait_until([&] { return dir_.read("alt") == t.alt_n; }, kStartsWithinMs))
      << "Alt+N after the program sends \"" << dir_.read("alt") << "\"";
}

// Each key of the table, pressed alone, followed by the key 7: the codes recorded between are what
// the key reached the program as. 7 is no menu item and no key's second code. A key whose scan code
// is a menu digit (Alt+N, Alt+M) starts a demonstration, which the 7 ends.
std::string codes_text(const Codes& codes) {
  std::string text;
  for (int c : codes) text += (text.empty() ? "" : " ") + std::to_string(c);
  return "{" + text + "}";
}

TEST_P(RealTerminal, SendsEveryKeyOfTheTable) {
  const TerminalCase& t = GetParam();
  constexpr int kSeven = '7';
  std::size_t seen = keys_recorded().size();
  int pressed = 0;
  std::string wrong;
  for (const KeyCase& k : key_table()) {
    if (t.taken.count(k.keysym) > 0) continue;
    Codes want = t.sends_as.count(k.keysym) > 0 ? t.sends_as.at(k.keysym) : k.codes;
    ++pressed;
    terminal_->key(k.keysym);
    // Esc alone is only known once no byte follows it for a while: let its code come first.
    // A key the terminal does not pass on costs the whole wait, and comes out wrong below.
    test::wait_until([&] { return keys_recorded().size() > seen; }, kShownWithinMs);
    terminal_->key("7");
    std::vector<int> recorded;
    auto from = [&] { return recorded.begin() + static_cast<std::ptrdiff_t>(seen); };
    bool ended = test::wait_until(
        [&] {
          recorded = keys_recorded();
          return std::find(from(), recorded.end(), kSeven) != recorded.end();
        },
        5'000);
    auto stop = std::find(from(), recorded.end(), kSeven);
    Codes got(from(), stop);
    if (!ended || got != want)
      wrong += "\n  " + k.keysym + ": " + codes_text(got) + (ended ? "" : " and no 7 after it") +
               ", not " + codes_text(want);
    seen = ended ? static_cast<std::size_t>(stop - recorded.begin()) + 1 : recorded.size();
  }
  int right = pressed - static_cast<int>(std::count(wrong.begin(), wrong.end(), '\n'));
  RecordProperty("keys_right", std::to_string(right) + " of " + std::to_string(pressed));
  EXPECT_TRUE(wrong.empty()) << right << " of " << pressed << " keys right; wrong:" << wrong;
  terminal_->key("6");
  EXPECT_TRUE(test::wait_until([&] { return dir_.read("status") == "0\n"; }, kStartsWithinMs))
      << "status " << dir_.read("status");
}

INSTANTIATE_TEST_SUITE_P(AsTheyCome, RealTerminal, testing::ValuesIn(kTerminals),
                         [](const testing::TestParamInfo<TerminalCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
