// The real program in the terminals people use, each under Xvfb as it comes: what a person sees
// (screenshots compared with the recording's own text snapshots and picture) and what each key
// of that terminal reaches the program as (the recording's key lines).
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/rgb.h"
#include "support/pictures.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/x_terminal.h"

namespace {

using platform::Rgb;
using Codes = std::vector<int>;

// ---------------------------------------------------------------------------------------------
// The terminals.

// Where a terminal's cells are on the screen, its window at the top-left corner: the text area's
// first pixel and the size of a cell in pixels, with the fonts each uses as it comes.
struct CellLayout {
  int left_px = 0, top_px = 0;
  int cell_width_px = 0, cell_height_px = 0;
};

enum class Pictures { kPixels, kBlocks };  // sixel or kitty graphics, or half blocks in cells
enum class Colors { kVga, kAnsi };         // the PC's own colours, or the terminal's 16 ANSI ones

struct TerminalCase {
  const char* name;
  const char* term;  // the TERM it sets
  test::Emulator emulator;
  CellLayout layout;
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
// Waiting on events, not on the clock.

bool wait_until(const std::function<bool()>& done, int timeout_ms = 20'000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

std::string snapshot_name(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "rec/%04d", n);
  return name;
}

// ---------------------------------------------------------------------------------------------
// Colours as a terminal shows them.

int distance(const Rgb& a, const Rgb& b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// xterm's sixteen ANSI colours, in the PC's order (blue, green, red, intensity).
constexpr platform::Palette kXtermAnsiColors = {{
    {0, 0, 0},
    {0, 0, 238},
    {0, 205, 0},
    {0, 205, 205},
    {205, 0, 0},
    {205, 0, 205},
    {205, 205, 0},
    {229, 229, 229},
    {127, 127, 127},
    {92, 92, 255},
    {0, 255, 0},
    {0, 255, 255},
    {255, 0, 0},
    {255, 0, 255},
    {255, 255, 0},
    {255, 255, 255},
}};

struct ShownColors {
  platform::Palette palette;
  int tolerance;  // the 256-colour palette is a few steps off the PC's colours
  bool near(const Rgb& shown, int color) const {
    return distance(shown, palette[static_cast<std::size_t>(color)]) <= tolerance;
  }
};

ShownColors text_colors(Colors colors) {
  if (colors == Colors::kAnsi) return {kXtermAnsiColors, 2};
  return {platform::kTextModeColors, 12};
}

ShownColors picture_colors(const TerminalCase& t) {
  // Sixel colours travel as percentages: a step or two off.
  if (t.pictures == Pictures::kPixels) return {platform::kTextModeColors, 3};
  return text_colors(t.colors);
}

// ---------------------------------------------------------------------------------------------
// The recording's text snapshot: the model a screenshot must show.

struct TextSnapshot {
  int cursor_col = 0, cursor_row = 0;  // from 0
  std::vector<std::u32string> chars;
  std::vector<std::vector<int>> attrs;
  int cols() const { return chars.empty() ? 0 : static_cast<int>(chars[0].size()); }
  int rows() const { return static_cast<int>(chars.size()); }
  // Read whole: the recording may still be writing the file.
  bool complete() const {
    if (chars.empty() || attrs.size() != chars.size()) return false;
    for (std::size_t r = 0; r < chars.size(); ++r)
      if (chars[r].size() != chars[0].size() || attrs[r].size() != chars[0].size()) return false;
    return cursor_col >= 0 && cursor_col < cols() && cursor_row >= 0 && cursor_row < rows();
  }
};

std::u32string decode_utf8(const std::string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    char32_t v = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < s.size(); ++k)
      v = (v << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(v);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

TextSnapshot read_text_snapshot(const std::string& text) {
  TextSnapshot snap;
  std::istringstream in(text);
  std::string word, line;
  in >> word >> snap.cursor_col >> snap.cursor_row;
  --snap.cursor_col;
  --snap.cursor_row;
  std::getline(in, line);
  std::getline(in, line);  // attr HH
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);
  std::size_t rows = lines.size() / 2;
  for (std::size_t r = 0; r < rows; ++r) snap.chars.push_back(decode_utf8(lines[r]));
  for (std::size_t r = rows; r < lines.size(); ++r) {
    std::vector<int> row;
    for (std::size_t c = 0; c + 1 < lines[r].size(); c += 2) {
      int attr = 0;
      const char* digits = lines[r].data() + c;
      if (std::from_chars(digits, digits + 2, attr, 16).ptr != digits + 2) return {};
      row.push_back(attr);
    }
    snap.attrs.push_back(row);
  }
  return snap;
}

// ---------------------------------------------------------------------------------------------
// What a screenshot shows of the text screen.

struct CellBox {
  int x, y, w, h;
};

CellBox cell_box(const CellLayout& l, int col, int row) {
  return {l.left_px + col * l.cell_width_px, l.top_px + row * l.cell_height_px, l.cell_width_px,
          l.cell_height_px};
}

bool between(int v, int a, int b, int tolerance) {
  return v >= std::min(a, b) - tolerance && v <= std::max(a, b) + tolerance;
}

// Every cell in its colours: a blank shows its background alone; a character shows pixels at least
// half way to its foreground and nothing but blends of the two (fonts may smooth their edges, and
// a full stop may have no pixel of the full colour). The cursor's cell is left out. Returns the
// cells that differ, described.
std::vector<std::string> text_differences(const test::Screenshot& shot, const TextSnapshot& snap,
                                          const CellLayout& layout, const ShownColors& colors) {
  std::vector<std::string> wrong;
  for (int row = 0; row < snap.rows(); ++row) {
    for (int col = 0; col < snap.cols(); ++col) {
      if (col == snap.cursor_col && row == snap.cursor_row) continue;
      int attr = snap.attrs[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
      char32_t ch = snap.chars[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
      const Rgb& bg = colors.palette[static_cast<std::size_t>((attr >> 4) & 7)];
      const Rgb& fg = colors.palette[static_cast<std::size_t>(attr & 15)];
      bool blank = ch == U' ' || ch == U'\u00A0' || fg == bg;
      CellBox box = cell_box(layout, col, row);
      if (box.x + box.w > shot.width || box.y + box.h > shot.height) {
        wrong.push_back("cell " + std::to_string(col + 1) + "," + std::to_string(row + 1) +
                        " is off the screen");
        continue;
      }
      int foreground = 0, strange = 0;
      for (int y = box.y; y < box.y + box.h; ++y) {
        for (int x = box.x; x < box.x + box.w; ++x) {
          const Rgb& p = shot.at(x, y);
          if (blank) {
            strange += distance(p, bg) > colors.tolerance;
            continue;
          }
          foreground += 2 * distance(p, bg) >= distance(fg, bg);
          strange += !(between(p.r, bg.r, fg.r, colors.tolerance) &&
                       between(p.g, bg.g, fg.g, colors.tolerance) &&
                       between(p.b, bg.b, fg.b, colors.tolerance));
        }
      }
      if (strange > 0 || (!blank && foreground == 0)) {
        const Rgb& p = shot.at(box.x + box.w / 2, box.y + box.h / 2);
        wrong.push_back("cell " + std::to_string(col + 1) + "," + std::to_string(row + 1) +
                        " attr " + std::to_string(attr) + (blank ? " blank" : " character") + ": " +
                        std::to_string(strange) + " pixels in other colours, middle " +
                        std::to_string(p.r) + "," + std::to_string(p.g) + "," +
                        std::to_string(p.b));
      }
    }
  }
  return wrong;
}

// The cursor's cell holds something besides its background: the cursor is drawn.
bool cursor_seen(const test::Screenshot& shot, const TextSnapshot& snap, const CellLayout& layout,
                 const ShownColors& colors) {
  int attr = snap.attrs[static_cast<std::size_t>(snap.cursor_row)]
                       [static_cast<std::size_t>(snap.cursor_col)];
  const Rgb& bg = colors.palette[static_cast<std::size_t>((attr >> 4) & 7)];
  CellBox box = cell_box(layout, snap.cursor_col, snap.cursor_row);
  for (int y = box.y; y < box.y + box.h && y < shot.height; ++y)
    for (int x = box.x; x < box.x + box.w && x < shot.width; ++x)
      if (distance(shot.at(x, y), bg) > colors.tolerance) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// What a screenshot shows of item 3's picture: thirty points on brown.

struct Point {
  int x, y, color;
};

// The drawn pixels of the shared picture of item 3, with their colours.
std::vector<Point> item_three_points() {
  const platform::Framebuffer picture = test::item_three_picture();
  std::vector<Point> points;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (picture.at(x, y) != 0) points.push_back({x, y, picture.at(x, y)});
  return points;
}

struct PictureSeen {
  int left = 0, top = 0, width = 0, height = 0;  // the brown area
  std::vector<std::string> faults;
};

// The picture as the terminal shows it in its text area of `cols` × `rows` cells: the brown
// rectangle, each point found near its place in its colour, nothing else inside, black around.
// A point covers at least one of the terminal's units: a pixel, or half a cell in blocks.
PictureSeen look_at_picture(const test::Screenshot& shot, const TerminalCase& t, int cols,
                            int rows) {
  PictureSeen seen;
  ShownColors colors = picture_colors(t);
  const CellLayout& l = t.layout;
  int area_right = l.left_px + cols * l.cell_width_px;
  int area_bottom = l.top_px + rows * l.cell_height_px;
  if (shot.width < area_right || shot.height < area_bottom) {
    seen.faults.push_back("the screenshot does not hold the text area");
    return seen;
  }
  int left = area_right, top = area_bottom, right = -1, bottom = -1;
  for (int y = l.top_px; y < area_bottom; ++y) {
    for (int x = l.left_px; x < area_right; ++x) {
      if (!colors.near(shot.at(x, y), 6)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) {
    seen.faults.push_back("no brown");
    return seen;
  }
  seen = {left, top, right - left + 1, bottom - top + 1, {}};
  double scale_x = seen.width / 640.0, scale_y = seen.height / 480.0;
  int unit_w = t.pictures == Pictures::kBlocks ? l.cell_width_px : 1;
  int unit_h = t.pictures == Pictures::kBlocks ? (l.cell_height_px + 1) / 2 : 1;
  auto reach_x = [&](const Point& p, int& from, int& to) {
    from = left + static_cast<int>(p.x * scale_x) - unit_w;
    to = left + static_cast<int>((p.x + 1) * scale_x) + unit_w;
  };
  auto reach_y = [&](const Point& p, int& from, int& to) {
    from = top + static_cast<int>(p.y * scale_y) - unit_h;
    to = top + static_cast<int>((p.y + 1) * scale_y) + unit_h;
  };
  std::vector<Point> points = item_three_points();
  for (const Point& p : points) {
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    reach_x(p, x0, x1);
    reach_y(p, y0, y1);
    bool found = false;
    for (int y = std::max(y0, top); y <= std::min(y1, bottom) && !found; ++y)
      for (int x = std::max(x0, left); x <= std::min(x1, right) && !found; ++x)
        found = colors.near(shot.at(x, y), p.color);
    if (!found)
      seen.faults.push_back("point " + std::to_string(p.x) + "," + std::to_string(p.y) +
                            " missing in colour " + std::to_string(p.color));
  }
  int others_inside = 0, others_outside = 0;
  for (int y = l.top_px; y < area_bottom; ++y) {
    for (int x = l.left_px; x < area_right; ++x) {
      const Rgb& shown = shot.at(x, y);
      bool inside = x >= left && x <= right && y >= top && y <= bottom;
      if (!inside) {
        others_outside += distance(shown, {0, 0, 0}) > colors.tolerance;
        continue;
      }
      if (colors.near(shown, 6)) continue;
      bool near_a_point = false;
      for (const Point& p : points) {
        int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        reach_x(p, x0, x1);
        reach_y(p, y0, y1);
        near_a_point = near_a_point || (x >= x0 && x <= x1 && y >= y0 && y <= y1);
      }
      others_inside += !near_a_point;
    }
  }
  if (others_inside > 0)
    seen.faults.push_back(std::to_string(others_inside) + " pixels inside away from any point");
  if (others_outside > 0)
    seen.faults.push_back(std::to_string(others_outside) + " pixels around it not black");
  return seen;
}

// ---------------------------------------------------------------------------------------------
// One terminal running the program with a recording.

// How long a terminal may take to show what the program wrote, on a loaded machine.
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
    return wait_until(
        [&] { return std::filesystem::exists(dir_.file(snapshot_name(n) + "." + kind)); });
  }

  TextSnapshot snapshot(int n) {
    TextSnapshot snap;
    EXPECT_TRUE(wait_until([&] {
      snap = read_text_snapshot(dir_.read(snapshot_name(n) + ".txt"));
      return snap.complete();
    })) << snapshot_name(n)
        << ".txt is incomplete";
    return snap;
  }

  // Waits until the terminal shows the text screen of snapshot n, and says what differs if not.
  void expect_text_screen(int n) {
    TextSnapshot snap = snapshot(n);
    if (!snap.complete()) return;
    ShownColors colors = text_colors(GetParam().colors);
    std::vector<std::string> wrong;
    bool shown = wait_until(
        [&] {
          wrong = text_differences(terminal_->screenshot(), snap, GetParam().layout, colors);
          return wrong.empty();
        },
        kShownWithinMs);
    if (!shown) {
      std::string list;
      for (std::size_t i = 0; i < wrong.size() && i < 8; ++i) list += "\n  " + wrong[i];
      ADD_FAILURE() << wrong.size() << " cells differ from " << snapshot_name(n) << ".txt"
                    << keep_screenshot("text-" + std::to_string(n)) << ":" << list;
    }
    if (GetParam().cursor_seen_on_black) {
      // The cursor may blink: wait for it.
      EXPECT_TRUE(wait_until(
          [&] { return cursor_seen(terminal_->screenshot(), snap, GetParam().layout, colors); },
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

  std::vector<int> keys_recorded() {
    std::vector<int> codes;
    std::istringstream in(dir_.read("rec/trace.txt"));
    for (std::string line; std::getline(in, line);)
      if (line.rfind("key ", 0) == 0) codes.push_back(std::stoi(line.substr(4)));
    return codes;
  }

  test::TempDir dir_;
  std::unique_ptr<test::XTerminal> terminal_;
};

TEST_P(RealTerminal, ShowsTheMainScreenItemThreeAndTheScreenAfterSix) {
  const TerminalCase& t = GetParam();
  TextSnapshot main_screen = snapshot(1);
  {
    SCOPED_TRACE("the main screen");
    expect_text_screen(1);
  }

  terminal_->key("3");
  ASSERT_TRUE(wait_for_snapshot(2, "png")) << "item 3 never waited for a key";
  {
    SCOPED_TRACE("item 3");
    PictureSeen seen;
    bool right = wait_until(
        [&] {
          seen =
              look_at_picture(terminal_->screenshot(), t, main_screen.cols(), main_screen.rows());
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
  ASSERT_TRUE(wait_until([&] { return dir_.read("status") == "0\n"; }))
      << "status " << dir_.read("status");
  ASSERT_TRUE(wait_until([&] { return terminal_->title() == kEndedTitle; }))
      << "the title is " << terminal_->title();
  {
    SCOPED_TRACE("after 6");
    expect_text_screen(3);
  }
  // The terminal's own way of sending Alt is given back.
  terminal_->key("alt+n");
  EXPECT_TRUE(wait_until([&] { return dir_.read("alt") == t.alt_n; }))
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
    wait_until([&] { return keys_recorded().size() > seen; }, 2'000);
    terminal_->key("7");
    std::vector<int> recorded;
    auto from = [&] { return recorded.begin() + static_cast<std::ptrdiff_t>(seen); };
    bool ended = wait_until(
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
  EXPECT_TRUE(wait_until([&] { return dir_.read("status") == "0\n"; }))
      << "status " << dir_.read("status");
}

INSTANTIATE_TEST_SUITE_P(AsTheyCome, RealTerminal, testing::ValuesIn(kTerminals),
                         [](const testing::TestParamInfo<TerminalCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
