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
#include "support/screen_text.h"
#include "support/screenshot_view.h"
#include "support/temp_dir.h"
#include "support/tmux.h"
#include "support/wait.h"
#include "support/x_terminal.h"

namespace {

using Codes = std::vector<int>;

// ---------------------------------------------------------------------------------------------
// The terminals.

// Where each terminal's cells are, with its window at the top-left corner and the fonts it uses
// as it comes, and how many it has, is in its row below.

// Sixel or kitty graphics; half blocks in cells; blank cells in one colour each (a terminal whose
// characters have no half blocks).
enum class Pictures { kPixels, kBlocks, kCells };
enum class Colors { kVga, kAnsi };  // the PC's own colours, or the terminal's 16 ANSI ones

struct TerminalCase {
  const char* name;
  const char* term;  // the TERM it sets
  test::Emulator emulator;
  test::CellLayout layout;
  int cols = 80, rows = 24;  // its size as it comes
  Pictures pictures = Pictures::kPixels;
  Colors colors = Colors::kVga;
  // The pixels of its cells reach the program (the kernel's window size, or its answers), so
  // that half blocks keep the picture's proportions.
  bool cell_told = true;
  bool cursor_seen_on_black = true;       // urxvt draws it in its own foreground, black as it comes
  bool title_follows_the_program = true;  // Konsole's window title does not, as it comes
  // Its keypad is typed too, with Num Lock off: the terminals whose keypad is in application
  // mode, or sends its keys in a form of its own.
  bool types_keypad = false;
  const char* alt_n = "\xC3\xAE";  // what Alt+N sends as the terminal comes: U+00EE, or Esc n
  std::set<std::string> taken{};   // keys it keeps for itself: not pressed
  std::map<std::string, Codes> sends_as{};   // keys that send another key's bytes, and its codes
  std::map<std::string, std::string> env{};  // the locale it runs in, where not C.UTF-8
  // Variables of the program's own, as a login over a link that does not carry the locale has
  // them ("LC_ALL=C"); empty: the terminal's.
  std::string program_env{};
};

void PrintTo(const TerminalCase& t, std::ostream* out) { *out << t.name; }

// Scrolling back and pasting, in nearly all.
const std::set<std::string> kScrollAndPaste = {"shift+Prior", "shift+Next", "shift+Insert"};

std::set<std::string> with(std::set<std::string> keys, const std::set<std::string>& more) {
  keys.insert(more.begin(), more.end());
  return keys;
}

// xterm keeps Alt+Enter for its full screen; so do the multiplexers inside it.
const std::set<std::string> kXtermKeeps = with(kScrollAndPaste, {"alt+Return"});
// mlterm's own shortcuts as it comes: new windows, ptys and split screens.
const std::set<std::string> kMltermShortcuts = {"shift+F1", "shift+F2", "shift+F3", "shift+F4",
                                                "shift+F5", "shift+F6", "shift+F7", "ctrl+F1",
                                                "ctrl+F2",  "ctrl+F3",  "ctrl+F4"};

// rxvt's Shift+F1 and Shift+F2 send the bytes of F11 and F12.
const std::map<std::string, Codes> kRxvtShiftF1F2 = {{"shift+F1", {0, 0x85}},
                                                     {"shift+F2", {0, 0x86}}};

// Inside a multiplexer in xterm, Alt comes with the eighth bit, from the outer xterm, which the
// program's request for Esc does not reach: a lowercase letter with an accent is the same
// character as Alt and a letter (é is U+0080 + 'i'), and is read as that.
const std::map<std::string, Codes> kAccentsAsEighthBitAlt = {
    {"eacute", {0, 0x17}}, {"egrave", {0, 0x23}},      {"adiaeresis", {0, 0x20}},
    {"ntilde", {0, 0x10}}, {"icircumflex", {0, 0x31}}, {"aacute", {0, 0x1E}},
    {"uacute", {0, 0x2C}}};

const TerminalCase kTerminals[] = {
    {.name = "Xterm",
     .term = "xterm",
     .emulator = test::Emulator::kXterm,
     .layout = {3, 3, 6, 13},
     .pictures = Pictures::kBlocks,
     .taken = kXtermKeeps},
    {.name = "XtermVt340",
     .term = "xterm",
     .emulator = test::Emulator::kXtermVt340,
     .layout = {3, 3, 6, 13},
     .taken = kXtermKeeps},
    {.name = "RxvtUnicode",
     .term = "rxvt-unicode-256color",
     .emulator = test::Emulator::kRxvtUnicode,
     .layout = {14, 2, 6, 13},
     .pictures = Pictures::kBlocks,
     .cursor_seen_on_black = false,
     .types_keypad = true,
     .alt_n = "\x1Bn",
     .taken = with(kScrollAndPaste, {"alt+s"}),  // and its scrollback search
     .sends_as = kRxvtShiftF1F2},
    {.name = "ScreenInXterm",
     .term = "screen",
     .emulator = test::Emulator::kScreenInXterm,
     .layout = {3, 3, 6, 13},
     .pictures = Pictures::kBlocks,
     .colors = Colors::kAnsi,  // screen folds other colours to the outer xterm's eight
     .taken = with(kXtermKeeps, {"ctrl+a"}),  // and screen's command key
     .sends_as = kAccentsAsEighthBitAlt},
    {.name = "TmuxInXterm",
     .term = "tmux-256color",
     .emulator = test::Emulator::kTmuxInXterm,
     .layout = {3, 3, 6, 13},
     .rows = 23,  // and its status line
     .pictures = Pictures::kBlocks,
     .taken = with(kXtermKeeps, {"ctrl+b"}),  // and tmux's command key
     .sends_as = kAccentsAsEighthBitAlt},
    {.name = "Kitty",
     .term = "xterm-kitty",
     .emulator = test::Emulator::kKitty,
     .layout = {0, 0, 9, 20},
     .cols = 71,
     .rows = 20,
     .alt_n = "\x1Bn",
     .taken = {"shift+Insert"}},
    {.name = "Mlterm",
     .term = "mlterm",
     .emulator = test::Emulator::kMlterm,
     .layout = {16, 2, 10, 22},
     .types_keypad = true,
     .taken = with(kScrollAndPaste, kMltermShortcuts)},
    {.name = "St",
     .term = "st-256color",
     .emulator = test::Emulator::kSt,
     .layout = {2, 2, 7, 14},
     .pictures = Pictures::kBlocks,
     .types_keypad = true,
     .alt_n = "\x1Bn",
     .taken = {"shift+Insert"},
     // st drops the modifier of these in keypad transmit.
     .sends_as = {{"ctrl+Home", {0, 0x47}},
                  {"alt+Home", {0, 0x47}},
                  {"alt+End", {0, 0x4F}},
                  {"alt+Prior", {0, 0x49}},
                  {"alt+Next", {0, 0x51}},
                  {"alt+Insert", {0, 0x52}},
                  {"alt+Delete", {0, 0x53}}}},
    {.name = "Konsole",
     .term = "xterm-256color",
     .emulator = test::Emulator::kKonsole,
     .layout = {4, 55, 8, 18},
     .cols = 110,
     .rows = 28,
     .title_follows_the_program = false,
     .alt_n = "\x1Bn",
     .taken = with(kScrollAndPaste, {"shift+Up", "shift+Down", "shift+Left", "shift+Right",
                                     "shift+Home", "shift+End", "F11", "shift+F1"})},
    {.name = "Xfce4Terminal",
     .term = "xterm-256color",
     .emulator = test::Emulator::kXfce4Terminal,
     .layout = {1, 26, 10, 23},
     .pictures = Pictures::kBlocks,
     .alt_n = "\x1Bn",
     // Its menus' keys among them.
     .taken =
         with(kScrollAndPaste, {"shift+Home", "shift+End", "ctrl+Insert", "F1", "F10", "shift+F10",
                                "F11", "alt+e", "alt+t", "alt+a", "alt+f", "alt+h", "alt+v"})},
    {.name = "Alacritty",
     .term = "alacritty",
     .emulator = test::Emulator::kAlacritty,
     .layout = {0, 0, 9, 21},
     .cols = 88,
     .rows = 28,
     .pictures = Pictures::kBlocks,
     .alt_n = "\x1Bn",
     .taken = with(kScrollAndPaste, {"shift+Home", "shift+End"})},
    // A locale of eight bits (the C locale's ASCII): xterm then shows ISO 8859-1, and sends the
    // letters typed in it.
    {.name = "XtermCLocale",
     .term = "xterm",
     .emulator = test::Emulator::kXterm,
     .layout = {3, 3, 6, 13},
     .pictures = Pictures::kCells,
     .alt_n = "\xEE",
     .taken = kXtermKeeps,
     .env = {{"LANG", "C"}, {"LC_ALL", "C"}}},
    {.name = "Eterm",
     .term = "Eterm",
     .emulator = test::Emulator::kEterm,
     .layout = {5, 26, 6, 13},
     .pictures = Pictures::kCells,
     .colors = Colors::kAnsi,
     .alt_n = "\x1Bn",
     .taken = with(kScrollAndPaste, {"shift+Tab"}),
     .sends_as = kRxvtShiftF1F2},
    // xterm in UTF-8, the program in the C locale, as over a login that did not carry the
    // locale: the terminal is asked whether it shows UTF-8, and says so.
    {.name = "XtermProgramInTheCLocale",
     .term = "xterm",
     .emulator = test::Emulator::kXterm,
     .layout = {3, 3, 6, 13},
     .pictures = Pictures::kBlocks,
     .taken = kXtermKeeps,
     .program_env = "LC_ALL=C"},
    // zutty names itself by its answers only: TERM is xterm's.
    {.name = "Zutty",
     .term = "xterm-256color",
     .emulator = test::Emulator::kZutty,
     .layout = {2, 2, 9, 18},
     .pictures = Pictures::kBlocks,
     .cell_told = false,
     .types_keypad = true,
     .alt_n = "\x1Bn",
     .taken = kScrollAndPaste},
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

// The keypad with Num Lock off, as the PC has it: its digits and point are the cursor and
// editing keys, 5 is no key, its signs and Enter the same as with Num Lock on.
std::vector<KeyCase> keypad_table() {
  return {{"KP_Up", {0, 0x48}},     {"KP_Down", {0, 0x50}}, {"KP_Left", {0, 0x4B}},
          {"KP_Right", {0, 0x4D}},  {"KP_Home", {0, 0x47}}, {"KP_End", {0, 0x4F}},
          {"KP_Prior", {0, 0x49}},  {"KP_Next", {0, 0x51}}, {"KP_Insert", {0, 0x52}},
          {"KP_Delete", {0, 0x53}}, {"KP_Begin", {}},       {"KP_Enter", {13}},
          {"KP_Add", {'+'}},        {"KP_Subtract", {'-'}}, {"KP_Multiply", {'*'}},
          {"KP_Divide", {'/'}}};
}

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
  // The enhanced keyboard's Alt codes beside the letters and digits.
  keys.push_back({"alt+minus", {0, 0x82}});
  keys.push_back({"alt+equal", {0, 0x83}});
  keys.push_back({"alt+BackSpace", {0, 0x0E}});
  keys.push_back({"alt+Return", {0, 0x1C}});
  // Letters with accents, as code page 437 has them.
  const std::pair<const char*, int> accents[] = {
      {"eacute", 130},      {"egrave", 138}, {"adiaeresis", 132}, {"ntilde", 164},
      {"icircumflex", 140}, {"aacute", 160}, {"uacute", 163}};
  for (const auto& [keysym, code] : accents) keys.push_back({keysym, {code}});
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

// The terminal's units of a picture: its pixels, half cells, or cells.
int units_a_cell(Pictures pictures) {
  switch (pictures) {
    case Pictures::kPixels: return 0;
    case Pictures::kBlocks: return 2;
    case Pictures::kCells: return 1;
  }
  return 0;
}

// What a terminal of cols × rows shows of the PC's 80 × 25 screen: its top left.
test::TextSnapshot clipped(test::TextSnapshot snap, int cols, int rows) {
  if (static_cast<int>(snap.chars.size()) > rows) {
    snap.chars.resize(static_cast<std::size_t>(rows));
    snap.attrs.resize(static_cast<std::size_t>(rows));
  }
  for (std::size_t r = 0; r < snap.chars.size(); ++r) {
    if (static_cast<int>(snap.chars[r].size()) > cols) {
      snap.chars[r].resize(static_cast<std::size_t>(cols));
      snap.attrs[r].resize(static_cast<std::size_t>(cols));
    }
  }
  snap.cursor_col = std::min(snap.cursor_col, cols - 1);
  snap.cursor_row = std::min(snap.cursor_row, rows - 1);
  return snap;
}

// The cells of a terminal larger than the PC's screen, beyond it: black, as the monitor's border.
std::vector<std::string> border_not_black(const test::Screenshot& shot, const TerminalCase& t) {
  std::vector<std::string> wrong;
  for (int row = 0; row < t.rows; ++row) {
    for (int col = row < 25 ? 80 : 0; col < t.cols; ++col) {
      const int x0 = t.layout.left_px + col * t.layout.cell_width_px;
      const int y0 = t.layout.top_px + row * t.layout.cell_height_px;
      int lit = 0;
      for (int y = y0; y < y0 + t.layout.cell_height_px && y < shot.height; ++y)
        for (int x = x0; x < x0 + t.layout.cell_width_px && x < shot.width; ++x)
          lit += std::max({shot.at(x, y).r, shot.at(x, y).g, shot.at(x, y).b}) > 12;
      if (lit > 0)
        wrong.push_back("cell " + std::to_string(col + 1) + "," + std::to_string(row + 1) + ": " +
                        std::to_string(lit) + " pixels not black");
    }
  }
  return wrong;
}

// ---------------------------------------------------------------------------------------------
// One terminal running the program with a recording.

// How long, on a loaded machine, a terminal and the program may take to start, and a terminal
// to show what the program wrote.
constexpr int kStartsWithinMs = 20'000;
constexpr int kShownWithinMs = 10'000;
// A key that starts a demonstration brings a picture, then the way back, before the 7 after it is
// read. zutty, busy drawing the picture with seven other terminals drawing beside it, has been
// seen to keep a typed key until its window's next event: it is nudged (the pointer moved a
// pixel and back) every kNudgeEveryMs while the 7 is awaited.
constexpr int kAfterAPictureWithinMs = 60'000;
constexpr int kNudgeEveryMs = 2'000;

// The title the program starts under, and the one the terminal's window takes once it has ended.
constexpr const char* kStartTitle = "cpoint-test";
constexpr const char* kEndedTitle = "cpoint-demo ended";

class TerminalRun {
 public:
  // Starts the program in the terminal with a recording; after it ends, a key (any) lets the
  // title change to kEndedTitle, and then the first two bytes of the next keys are kept.
  explicit TerminalRun(test::Emulator emulator, const std::map<std::string, std::string>& env = {},
                       std::size_t alt_n_bytes = 2, const std::string& program_env = "") {
    if (!test::installed(emulator)) return;
    dir_.put_driver_file();
    std::string command = "cd '" + dir_.path().string() + "' && printf '\\033]0;" + kStartTitle +
                          "\\007' && echo \"$TERM\" > term.txt && env " + program_env +
                          " CPOINT_RECORD=rec " + test::built_program("cpoint-demo") +
                          "; echo $? > status.new; mv status.new status; stty raw -echo; " +
                          "dd bs=1 count=1 of=/dev/null 2>/dev/null; printf '\\033]0;" +
                          kEndedTitle + "\\007'; " +
                          "dd bs=1 count=" + std::to_string(alt_n_bytes) +
                          " of=alt.new 2>/dev/null; mv alt.new alt; exec sleep 600";
    terminal_ = std::make_unique<test::XTerminal>(emulator, command, env);
  }

  test::TempDir dir_;
  std::unique_ptr<test::XTerminal> terminal_;
};

class RealTerminal : public testing::TestWithParam<TerminalCase>, protected TerminalRun {
 protected:
  RealTerminal()
      : TerminalRun(GetParam().emulator, GetParam().env, std::string(GetParam().alt_n).size(),
                    GetParam().program_env) {}

  void SetUp() override {
    if (!test::installed(GetParam().emulator)) GTEST_SKIP() << "terminal not installed";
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

  // Waits until the terminal shows the text screen of snapshot n as far as it has cells for it,
  // black beyond, and says what differs if not.
  void expect_text_screen(int n) {
    const TerminalCase& t = GetParam();
    test::TextSnapshot whole = snapshot(n);
    if (!whole.complete()) return;
    EXPECT_EQ(whole.cols(), 80);
    EXPECT_EQ(whole.rows(), 25);
    test::TextSnapshot snap = clipped(whole, t.cols, t.rows);
    test::ShownColors colors = text_colors(t.colors);
    std::vector<std::string> wrong;
    bool shown = test::wait_until(
        [&] {
          test::Screenshot shot = terminal_->screenshot();
          wrong = test::text_differences(shot, snap, t.layout, colors);
          std::vector<std::string> border = border_not_black(shot, t);
          wrong.insert(wrong.end(), border.begin(), border.end());
          return wrong.empty();
        },
        kShownWithinMs);
    if (!shown) {
      std::string list;
      for (std::size_t i = 0; i < wrong.size() && i < 8; ++i) list += "\n  " + wrong[i];
      ADD_FAILURE() << wrong.size() << " cells differ from " << test::snapshot_name(n) << ".txt"
                    << keep_screenshot("text-" + std::to_string(n)) << ":" << list;
    }
    if (t.cursor_seen_on_black) {
      // The cursor may blink: wait for it.
      EXPECT_TRUE(test::wait_until(
          [&] { return test::cursor_seen(terminal_->screenshot(), snap, t.layout, colors); },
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

  // The title the program's output sets: in tmux the pane's, which tmux keeps to itself; in
  // xfce4-terminal after its own "Terminal - ".
  std::string title() const {
    return GetParam().emulator == test::Emulator::kTmuxInXterm ? terminal_->pane_title()
                                                               : terminal_->title();
  }
  bool title_is(const std::string& expected) const { return title().ends_with(expected); }
};

TEST_P(RealTerminal, ShowsTheMainScreenItemThreeAndTheScreenAfterSix) {
  const TerminalCase& t = GetParam();
  {
    SCOPED_TRACE("the main screen");
    expect_text_screen(1);
  }
  // Nothing the program asks changes the title (in tmux and GNU screen a string they do not know
  // would become the pane's or the window's title).
  auto expect_title_unchanged = [&](const char* when) {
    if (t.title_follows_the_program) {
      EXPECT_TRUE(title_is(kStartTitle)) << when << ": " << title();
    }
  };
  expect_title_unchanged("at the main screen");

  terminal_->key("3");
  ASSERT_TRUE(wait_for_snapshot(2, "png")) << "item 3 never waited for a key";
  {
    SCOPED_TRACE("item 3");
    test::PictureSeen seen;
    bool right = test::wait_until(
        [&] {
          seen = test::look_at_item_three(terminal_->screenshot(), t.layout, t.cols, t.rows,
                                          picture_colors(t), units_a_cell(t.pictures));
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
      // As large as the text area lets it be, in the middle, in the PC's proportions: exactly
      // where the terminal shows pixels, within a unit where it shows cells whose size it tells.
      int area_w = t.cols * t.layout.cell_width_px;
      int area_h = t.rows * t.layout.cell_height_px;
      const int unit_w = t.pictures == Pictures::kPixels ? 1 : t.layout.cell_width_px;
      const int unit_h =
          t.pictures == Pictures::kPixels ? 1 : t.layout.cell_height_px / units_a_cell(t.pictures);
      if (t.pictures == Pictures::kPixels || t.cell_told) {
        EXPECT_LE(std::abs(seen.width * 3 - seen.height * 4), 8 + 3 * unit_w + 4 * unit_h)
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
  expect_title_unchanged("with the picture up");

  terminal_->key("x");
  ASSERT_TRUE(wait_for_snapshot(3, "txt"));
  {
    SCOPED_TRACE("the main screen again");
    expect_text_screen(3);
  }

  terminal_->key("6");
  ASSERT_TRUE(test::wait_until([&] { return dir_.read("status") == "0\n"; }, kStartsWithinMs))
      << "status " << dir_.read("status");
  {
    SCOPED_TRACE("after 6");
    expect_text_screen(3);
  }
  expect_title_unchanged("after 6");
  terminal_->key("z");
  if (t.title_follows_the_program) {
    ASSERT_TRUE(test::wait_until([&] { return title_is(kEndedTitle); }, kStartsWithinMs))
        << "the title is " << title();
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
  // A key that means nothing to the menu first, until the program has one: the terminal's window
  // has the keyboard, and the program reads it, before the table's first key (on a loaded machine
  // a window manager may give the window its focus after it shows). Each try is another digit, so
  // that one that arrives late is not taken for the next one's.
  std::size_t seen = 0;
  bool reached = false;
  for (const char* primer : {"7", "8", "9", "0"}) {
    terminal_->key(primer);
    const int code = static_cast<unsigned char>(primer[0]);
    reached = test::wait_until(
        [&] {
          const std::vector<int> recorded = keys_recorded();
          auto at = std::find(recorded.rbegin(), recorded.rend(), code);
          seen = static_cast<std::size_t>(recorded.rend() - at);
          return at != recorded.rend();
        },
        kStartsWithinMs / 4);
    if (reached) break;
  }
  ASSERT_TRUE(reached) << "no key reached the program";
  int pressed = 0;
  std::string wrong;
  std::vector<KeyCase> keys = key_table();
  if (t.types_keypad) {
    const std::vector<KeyCase> keypad = keypad_table();
    keys.insert(keys.end(), keypad.begin(), keypad.end());
  }
  for (const KeyCase& k : keys) {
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
    bool ended = false;
    for (int waited_ms = 0; !ended && waited_ms < kAfterAPictureWithinMs;
         waited_ms += kNudgeEveryMs) {
      if (waited_ms > 0) terminal_->nudge();
      ended = test::wait_until(
          [&] {
            recorded = keys_recorded();
            return std::find(from(), recorded.end(), kSeven) != recorded.end();
          },
          kNudgeEveryMs);
    }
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

// Shrunk while a picture of pixels is up, the terminal shows the whole picture again at its new
// size, with a row free under it: xterm and mlterm scroll a picture as tall as the text area, and
// scroll the one that is up when the window shrinks.
TEST(ShrunkTerminal, ShowsTheWholePictureAgainAtItsNewSize) {
  struct Case {
    const char* name;
    test::Emulator emulator;
    test::CellLayout layout;
    int width_px, height_px;  // the window made smaller, 70 % × 60 %
    int cols, rows;           // its cells then
  } cases[] = {
      {"XtermVt340", test::Emulator::kXtermVt340, {3, 3, 6, 13}, 338, 189, 55, 14},
      {"Mlterm", test::Emulator::kMlterm, {16, 2, 10, 22}, 572, 319, 55, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!test::installed(c.emulator)) continue;
    TerminalRun run(c.emulator);
    ASSERT_TRUE(run.terminal_->ready());
    auto snapshot_exists = [&](int n) {
      return test::wait_until(
          [&] { return std::filesystem::exists(run.dir_.file(test::snapshot_name(n) + ".png")); },
          kStartsWithinMs);
    };
    run.terminal_->key("3");
    ASSERT_TRUE(snapshot_exists(2));
    auto picture_whole = [&](int cols, int rows, test::PictureSeen& seen) {
      return test::wait_until(
          [&] {
            seen = test::look_at_item_three(run.terminal_->screenshot(), c.layout, cols, rows,
                                            test::pc_colors(3), 0);
            return seen.faults.empty() && std::abs(seen.width * 3 - seen.height * 4) <= 8;
          },
          kShownWithinMs);
    };
    test::PictureSeen seen;
    ASSERT_TRUE(picture_whole(80, 24, seen)) << "the picture before";
    // In steps, as a person drags the window's corner.
    const test::WindowArea before = run.terminal_->window();
    for (int step = 1; step <= 2; ++step)
      run.terminal_->resize(before.width - (before.width - c.width_px) * step / 3,
                            before.height - (before.height - c.height_px) * step / 3);
    run.terminal_->resize(c.width_px, c.height_px);
    std::string faults;
    const bool whole = picture_whole(c.cols, c.rows, seen);
    for (const std::string& f : seen.faults) faults += "\n  " + f;
    EXPECT_TRUE(whole) << seen.width << " x " << seen.height << " at " << seen.left << ","
                       << seen.top << faults;
    // Within the rows that are free of it: one at least under it.
    EXPECT_LE(seen.top + seen.height, c.layout.top_px + (c.rows - 1) * c.layout.cell_height_px);
    run.terminal_->key("x");
    run.terminal_->key("6");
    EXPECT_TRUE(
        test::wait_until([&] { return run.dir_.read("status") == "0\n"; }, kStartsWithinMs));
  }
}

// ---------------------------------------------------------------------------------------------
// tmux of the test's own.

// In a terminal smaller than the PC's screen the text mode is 80 × 25 all the same, its top left
// shown, every row in its place, cut at the terminal's edge: kitty's window as it comes (71 ×
// 20) and qterminal's (58 × 15).
TEST(SmallTerminal, ShowsTheTopLeftOfTheEightyByTwentyFiveScreen) {
  for (const auto& [terminal_cols, terminal_rows] : {std::pair{71, 20}, std::pair{58, 15}}) {
    const int cols = terminal_cols;  // a lambda takes them by name
    const int rows = terminal_rows;
    SCOPED_TRACE(std::to_string(cols) + " x " + std::to_string(rows));
    test::Tmux tmux(cols, rows);
    tmux.dir().put_driver_file();
    tmux.start("env CPOINT_RECORD=rec " + test::built_program("cpoint-demo"), tmux.dir().path());
    test::TextSnapshot snap;
    ASSERT_TRUE(test::wait_until([&] {
      snap = test::read_text_snapshot(tmux.dir().read("rec/0001.txt"));
      return snap.complete();
    }));
    EXPECT_TRUE(tmux.dir().read("rec/trace.txt").starts_with("text 80 25\n"));
    ASSERT_EQ(snap.cols(), 80);
    ASSERT_EQ(snap.rows(), 25);
    // Each row as the terminal can show it, without the blanks after its last character.
    std::vector<std::string> want;
    for (int r = 0; r < rows; ++r) {
      std::string row;
      for (int c = 0; c < cols; ++c) row += static_cast<char>(snap.chars[r][c]);
      want.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
    }
    std::vector<std::string> shown;
    EXPECT_TRUE(tmux.wait_for([&](const std::string& screen) {
      shown = test::screen_lines(screen);
      shown.resize(static_cast<std::size_t>(rows));
      return shown == want;
    })) << tmux.capture();
    tmux.send_keys("6", true);
    EXPECT_EQ(tmux.wait_exit(), 0);
  }
}

// Nothing the program asks of tmux becomes the pane's title: it is as it was, with a picture up
// and after the end.
TEST(SmallTerminal, LeavesTheTitleOfTmuxsPaneAsItWas) {
  test::Tmux tmux(80, 25);
  tmux.dir().put_driver_file();
  tmux.start(
      "printf '\\033]2;before\\007'; env CPOINT_RECORD=rec " + test::built_program("cpoint-demo"),
      tmux.dir().path());
  ASSERT_TRUE(tmux.wait_for(test::shows_main_screen));
  EXPECT_EQ(tmux.query("#{pane_title}"), "before\n");
  tmux.send_keys("3", true);
  ASSERT_TRUE(
      test::wait_until([&] { return std::filesystem::exists(tmux.dir().file("rec/0002.png")); }));
  EXPECT_EQ(tmux.query("#{pane_title}"), "before\n");
  tmux.send_keys("x6", true);
  EXPECT_EQ(tmux.wait_exit(), 0);
  EXPECT_EQ(tmux.query("#{pane_title}"), "before\n");
}

INSTANTIATE_TEST_SUITE_P(AsTheyCome, RealTerminal, testing::ValuesIn(kTerminals),
                         [](const testing::TestParamInfo<TerminalCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
