// The VGA's picture of the screen, checked whole against pictures made here by the plain rule:
// glyph dots read from the font file itself, cell by cell.
#include "platform/models/video/vga_raster.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "platform/models/text/cp437.h"

namespace platform {
namespace {

using Rows = std::array<std::uint8_t, 16>;

// The font file's glyphs for the 256 bytes, by the file's own lines "CODEPOINT:HEX".
const std::array<Rows, 256>& font_from_file() {
  // The lambda runs on the first call only, so the file is read once. expected_pixel calls this
  // for nearly every pixel, up to 80 × 50 cells of 144 pixels in one case.
  static const std::array<Rows, 256> font = [] {
    std::map<char32_t, Rows> by_code_point;
    std::ifstream in(CPOINT_UNIFONT_HEX);
    std::string line;
    while (std::getline(in, line)) {
      auto colon = line.find(':');
      // A glyph eight dots wide has 32 hex digits: for "0041:" and its digits the colon is at 4
      // and the line is 37 long. Glyphs of another width have another length and are skipped.
      if (colon == std::string::npos || line.size() != colon + 33) continue;
      Rows rows{};
      // Two digits make one row of the glyph, from the top down, the highest bit being its
      // leftmost dot.
      for (std::size_t i = 0; i < 16; ++i)
        rows[i] =
            static_cast<std::uint8_t>(std::stoi(line.substr(colon + 1 + 2 * i, 2), nullptr, 16));
      by_code_point[static_cast<char32_t>(std::stoul(line.substr(0, colon), nullptr, 16))] = rows;
    }
    std::array<Rows, 256> font{};
    // `at` throws for a code point the map lacks, so an unopened file or a missing glyph stops the
    // test instead of passing as blank cells.
    for (int b = 0; b < 256; ++b)
      font[b] = by_code_point.at(cp437_to_unicode(static_cast<std::uint8_t>(b)));
    return font;
  }();
  return font;
}

// What the monitor shows at pixel (x, y): the rule as a person would state it.
Rgb expected_pixel(const TextModeView& text, int x, int y, bool characters_shown,
                   bool cursor_shown) {
  int col = x / 9, dot = x % 9, row = y / 16, line = y % 16;
  TextCell cell = text.cells[row * text.cols + col];
  // The low four bits are the foreground, the next three the background and the top bit blinking:
  // 0xCF is colour 15 on 4, blinking.
  int fg = cell.attr & 0x0F, bg = (cell.attr >> 4) & 0x07;
  // The cursor keeps the foreground colour while a blinking character is hidden.
  if (cursor_shown && col == text.cursor_col && row == text.cursor_row &&
      (line == 13 || line == 14))
    return kTextModeColors[fg];
  // A hidden character is painted in its own background colour. This has to follow the cursor's
  // return above, or the cursor would vanish along with the character.
  if ((cell.attr & 0x80) && !characters_shown) fg = bg;
  std::uint8_t dots = font_from_file()[cell.ch][line];
  bool set;
  if (dot < 8) {
    set = (dots & (0x80 >> dot)) != 0;
  } else {
    // The ninth column has no dot in the font. These characters repeat their eighth dot there; for
    // the others it is a gap in the background colour.
    set = cell.ch >= 0xC0 && cell.ch <= 0xDF && (dots & 1) != 0;  // line drawing joins up
  }
  return kTextModeColors[set ? fg : bg];
}

// Times in the blink cycle: 70.087 frames a second, the cursor changing every 8 frames and the
// blinking characters every 16.
constexpr std::int64_t kBothShownMs = 10;         // frame 0
// 150 × 70087 / 1000000 is 10. 10 / 8 = 1 is odd, so the cursor is hidden; 10 / 16 = 0 is even, so
// the characters show.
constexpr std::int64_t kCursorHiddenMs = 150;     // frame 10: the characters still shown
// Frame 16 is in the cursor's third span (16 / 8 = 2, shown) and the characters' second (16 / 16 =
// 1, hidden).
constexpr std::int64_t kOnlyCursorShownMs = 240;  // frame 16
// 25 / 8 = 3 and 25 / 16 = 1, both odd.
constexpr std::int64_t kBothHiddenMs = 360;       // frame 25

struct TextCase {
  const char* name;
  int cols, rows;
  // Gives the cell at an index counted row by row from the top left.
  std::function<TextCell(int index)> cell;
  int cursor_col, cursor_row;
  std::int64_t time_ms;
};

// googletest finds this by the argument's type; without it a failing case would be printed as raw
// bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class VgaTextMode : public testing::TestWithParam<TextCase> {};

TEST_P(VgaTextMode, IsTheFontCellByCell) {
  const TextCase& c = GetParam();
  std::vector<TextCell> cells(static_cast<std::size_t>(c.cols * c.rows));
  for (int i = 0; i < c.cols * c.rows; ++i) cells[i] = c.cell(i);
  // The view is made from a pointer into `cells`, so the vector must outlive it and keep its size.
  TextModeView text{c.cols, c.rows, cells.data(), c.cursor_col, c.cursor_row};
  ScreenImage image;
  draw_text_mode(text, c.time_ms, image);

  // The sizes are asserted, not merely expected, because the loops below read every pixel by them.
  ASSERT_EQ(image.width_px, c.cols * 9);
  ASSERT_EQ(image.height_px, c.rows * 16);
  ASSERT_EQ(image.pixels.size(), static_cast<std::size_t>(image.width_px * image.height_px));
  // Worked out here from the frame rate rather than asked of the code under test. Multiplying
  // before dividing keeps the part of a frame that whole milliseconds would lose.
  bool characters_shown = (c.time_ms * 70087 / 1000000 / 16) % 2 == 0;
  bool cursor_shown = (c.time_ms * 70087 / 1000000 / 8) % 2 == 0;
  int wrong = 0;
  std::string first;
  for (int y = 0; y < image.height_px; ++y) {
    for (int x = 0; x < image.width_px; ++x) {
      Rgb want = expected_pixel(text, x, y, characters_shown, cursor_shown);
      if (image.at(x, y) == want) continue;
      // Wrong pixels are counted and only the first is named: a screen of 80 × 25 has 288,000 of
      // them, too many for a failure each.
      if (wrong++ == 0) first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }
  }
  EXPECT_EQ(wrong, 0) << "pixels differ, the first at " << first;

  // Drawn at another moment, then only its blinking cells at this one: the same picture.
  for (std::int64_t other : {kBothShownMs, kCursorHiddenMs, kOnlyCursorShownMs, kBothHiddenMs}) {
    // The four moments are the four combinations of cursor and characters shown or hidden, so the
    // partial drawing has to both bring back what was hidden and remove what was shown.
    ScreenImage again;
    draw_text_mode(text, other, again);
    draw_blinking_cells(text, c.time_ms, again);
    EXPECT_TRUE(again == image) << "from " << other << " ms";
  }
}

// The cast wraps at 256: a grid of 256 cells holds each byte once, and a larger one starts over.
TextCell glyph_in_grey(int i) { return {static_cast<std::uint8_t>(i), 0x07}; }
// A character with dots in its ninth column, in every attribute.
TextCell cross_in_attribute(int i) { return {0xC5, static_cast<std::uint8_t>(i)}; }
// In a grid of 16 × 16 the row is the attribute's high digit and the column its low one. The
// cursor case at column 2, row 9 thus stands on 0x92, a blinking green on blue.
TextCell letter_in_attribute(int i) { return {'A', static_cast<std::uint8_t>(i)}; }
TextCell yellow_on_blue(int i) { return {static_cast<std::uint8_t>('a' + i % 26), 0x1E}; }
TextCell blinking_on_red(int i) { return {static_cast<std::uint8_t>(i), 0xCF}; }

// The lambda at the end makes each name part of the test's name, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, VgaTextMode,
    testing::Values(
        TextCase{"every_glyph", 32, 8, glyph_in_grey, 0, 0, kCursorHiddenMs},
        TextCase{"every_glyph_blinking_shown", 16, 16, blinking_on_red, 0, 0, kCursorHiddenMs},
        TextCase{"every_glyph_blinking_hidden", 16, 16, blinking_on_red, 0, 0, kBothHiddenMs},
        TextCase{"every_attribute_ninth_column", 16, 16, cross_in_attribute, 3, 3, kCursorHiddenMs},
        TextCase{"every_attribute_blink_shown", 16, 16, letter_in_attribute, 3, 3, kCursorHiddenMs},
        TextCase{"every_attribute_blink_hidden", 16, 16, letter_in_attribute, 3, 3, kBothHiddenMs},
        TextCase{"cursor_shown", 80, 25, yellow_on_blue, 0, 8, kBothShownMs},
        TextCase{"cursor_shown_on_hidden_blinking_cell", 16, 16, letter_in_attribute, 2, 9,
                 kOnlyCursorShownMs},
        TextCase{"cursor_hidden", 80, 25, yellow_on_blue, 0, 8, kCursorHiddenMs},
        TextCase{"cursor_in_the_last_cell", 80, 25, yellow_on_blue, 79, 24, kBothShownMs},
        TextCase{"forty_columns", 40, 25, glyph_in_grey, 39, 0, kBothShownMs},
        TextCase{"fifty_rows", 80, 50, glyph_in_grey, 5, 49, kBothShownMs}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

TEST(VgaTextMode, ReadsTheTextScreenAsItStands) {
  TextScreen screen(80, 25);
  // Blinking is part of the colour set here and survives the change of background: 0x8E with
  // background 1 becomes 0x9E.
  screen.textcolor(0x8E);
  screen.textbackground(1);
  // The second line puts x in column 2, which is cell 80 + 2 = 82, and leaves the cursor in column
  // 3.
  screen.write("\xC4\xC4 blinking\r\n  x");
  TextModeView view = text_mode_view(screen);
  EXPECT_EQ(view.cols, 80);
  EXPECT_EQ(view.rows, 25);
  EXPECT_EQ(view.cursor_col, 3);
  EXPECT_EQ(view.cursor_row, 1);
  EXPECT_EQ(view.cells[1], (TextCell{0xC4, 0x9E}));
  EXPECT_EQ(view.cells[82], (TextCell{'x', 0x9E}));
}

TEST(VgaBlink, ChangesExactlyWhereTheNextChangeIsSaid) {
  // Over ten seconds, walk from change to change and compare with a look at every millisecond.
  std::vector<std::int64_t> changes;
  // The walk ends only if each answer is later than the time asked about. The last change
  // collected lies at or past ten seconds.
  for (std::int64_t t = 0; t < 10'000;) {
    t = vga::next_blink_change_ms(t);
    changes.push_back(t);
  }
  std::size_t next = 0;
  int cursor_changes = 0, character_changes = 0;
  for (std::int64_t t = 1; t <= changes.back(); ++t) {
    bool cursor_changed = vga::cursor_shown_at(t) != vga::cursor_shown_at(t - 1);
    bool characters_changed =
        vga::blinking_characters_shown_at(t) != vga::blinking_characters_shown_at(t - 1);
    cursor_changes += cursor_changed;
    character_changes += characters_changed;
    // 16 frames are twice 8, so the characters change only together with the cursor, and the list
    // can be checked against the cursor's changes alone.
    if (characters_changed) {
      EXPECT_TRUE(cursor_changed) << t;
    }
    if (cursor_changed) {
      // Stops before reading past the list if the cursor changes more often than was said.
      ASSERT_LT(next, changes.size());
      EXPECT_EQ(changes[next++], t);
    }
  }
  // A change that was announced but never happened would be left over here.
  EXPECT_EQ(next, changes.size());
  // 70.087 frames a second: the cursor changes every 8 frames, the characters every 16.
  EXPECT_EQ(cursor_changes, static_cast<int>(changes.back() * 70087 / 1000000 / 8));
  // By the formula, change 88 falls at 10,045 ms, in frame 704, and 44 of the 88 are the
  // characters' too.
  EXPECT_EQ(character_changes, cursor_changes / 2);
  EXPECT_TRUE(vga::cursor_shown_at(0));
  EXPECT_TRUE(vga::blinking_characters_shown_at(0));
}

TEST(VgaGraphicsMode, IsTheVideoMemoryInTheColoursShownNow) {
  for (int height : {480, 350}) {
    Palette palette = kTextModeColors;
    // A colour unlike the default one shows that the picture uses the framebuffer's own palette.
    palette[9] = {1, 2, 3};
    Framebuffer framebuffer(640, height, palette);
    framebuffer.set_background(6);
    framebuffer.put(0, 0, 5);
    // The last pixel of the last line would expose a picture cut short.
    framebuffer.put(639, height - 1, 9);
    framebuffer.put(100, 200, 2);
    ScreenImage image;
    draw_graphics_mode(framebuffer, image);
    ASSERT_EQ(image.width_px, 640);
    ASSERT_EQ(image.height_px, height);
    int wrong = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < 640; ++x)
        wrong += !(image.at(x, y) == framebuffer.shown_colors()[framebuffer.at(x, y)]);
    EXPECT_EQ(wrong, 0) << height;
    // The loop takes its colours from the framebuffer, so it would agree even if the background
    // had not been applied. This pixel was never put, and its colour is checked by itself.
    EXPECT_EQ(image.at(1, 1), kTextModeColors[6]) << "the background is brown";
    EXPECT_EQ(image.at(639, height - 1), (Rgb{1, 2, 3}));
  }
}

}  // namespace
}  // namespace platform
