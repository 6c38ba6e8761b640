/*
 * Checks the PC text screen as a grid of cells, each a character with an attribute byte, plus a
 * cursor and a count of beeps. The tests drive a fresh TextScreen through write(), teletype(), the
 * colour calls, clear() and mode_switched(), then read back cells, cursor and attribute. Two
 * tables of cases cover the control characters with wrapping and scrolling, and the arithmetic of
 * the attribute byte: foreground in bits 0 to 3, background in bits 4 to 6, blink in bit 7.
 * write() stores the console's current attribute, while teletype() keeps the colours already in
 * the cells.
 */
#include "platform/models/text/text_screen.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/pc/messages.h"

namespace platform {
namespace {

// Trailing spaces are cut, so expected rows can be written short. On a blank row find_last_not_of
// gives npos, and npos + 1 wraps to 0, which yields an empty string.
std::string row_text(const TextScreen& screen, int row) {
  std::string text;
  for (int c = 0; c < screen.cols(); ++c) text += static_cast<char>(screen.cell(c, row).ch);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

struct WriteCase {
  const char* name;
  int cols, rows;
  std::string output;
  std::vector<std::string> expected_rows;  // from the top; the rest must be blank
  int cursor_col, cursor_row;
};

// A failing case names itself and shows what was written, escaped.
void PrintTo(const WriteCase& c, std::ostream* os) {
  *os << c.name << " " << c.cols << "x" << c.rows << " \"" << messages::printable(c.output) << "\"";
}

// Each case becomes a test of its own, named by the function at the end of the instantiation, so
// names must be unique and made of letters, digits and underscores.
class TextScreenWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(TextScreenWrite, LeavesCellsAndCursor) {
  const WriteCase& c = GetParam();
  TextScreen screen(c.cols, c.rows);
  screen.write(c.output);
  for (int r = 0; r < c.rows; ++r) {
    // Rows beyond the expected ones are compared with "", so stray output further down fails the
    // case too.
    std::string want = r < static_cast<int>(c.expected_rows.size()) ? c.expected_rows[r] : "";
    EXPECT_EQ(row_text(screen, r), want) << "row " << r;
  }
  EXPECT_EQ(screen.cursor_col(), c.cursor_col);
  EXPECT_EQ(screen.cursor_row(), c.cursor_row);
}

const std::string k44(44, 'x');

// The wrap happens as soon as the last column is filled, not at the next character: "abcde" on
// five columns leaves the cursor at column 0 of row 1. On the bottom row that same wrap scrolls,
// so "abcdefg" on 3x2 loses "abc" when "def" is complete, and "g" lands on the blank row.
INSTANTIATE_TEST_SUITE_P(
    ControlCharacters, TextScreenWrite,
    testing::Values(WriteCase{"cr_to_left_edge", 10, 3, "abc\rX", {"Xbc"}, 1, 0},
                    WriteCase{"lf_keeps_column", 10, 3, "ab\ncd", {"ab", "  cd"}, 4, 1},
                    WriteCase{"cr_lf_starts_next_row", 10, 3, "ab\r\ncd", {"ab", "cd"}, 2, 1},
                    WriteCase{"bel_writes_nothing", 10, 3, "a\ab", {"ab"}, 2, 0},
                    WriteCase{"bs_steps_left", 10, 3, "abc\bX", {"abX"}, 3, 0},
                    WriteCase{"bs_at_left_edge_stays", 10, 3, "\b\bX", {"X"}, 1, 0},
                    WriteCase{"other_controls_are_glyphs", 10, 3, "\t\x1b", {"\t\x1b"}, 2, 0},
                    WriteCase{"last_column_wraps", 5, 3, "abcdef", {"abcde", "f"}, 1, 1},
                    WriteCase{"full_row_leaves_cursor_on_next", 5, 3, "abcde", {"abcde"}, 0, 1},
                    WriteCase{
                        "lf_on_bottom_row_scrolls", 4, 2, "aa\r\nbb\r\ncc", {"bb", "cc"}, 2, 1},
                    WriteCase{"wrap_on_bottom_row_scrolls", 3, 2, "abcdefg", {"def", "g"}, 1, 1},
                    WriteCase{"forty_columns_wrap_a_long_row",
                              40,
                              4,
                              k44 + "\r\n",
                              {std::string(40, 'x'), "xxxx"},
                              0,
                              2}),
    [](const auto& info) { return info.param.name; });

TEST(TextScreen, BellIsCountedForTheTerminal) {
  TextScreen screen(10, 3);
  screen.write("\a\a");
  EXPECT_EQ(screen.take_beeps(), 2);
  // Taking the count also resets it, so a beep is reported once.
  EXPECT_EQ(screen.take_beeps(), 0);
}

TEST(TextScreen, ScrolledInRowIsBlankInCurrentAttribute) {
  TextScreen screen(4, 2);
  screen.textbackground(1);
  screen.write("a\r\nb\r\nc");
  // Nothing was written to this cell after the scroll, so its attribute comes from the blank row
  // scrolled in: background 1 over the initial 0x07 gives 0x17.
  EXPECT_EQ(screen.cell(3, 1), (TextCell{' ', 0x17}));
  EXPECT_EQ(screen.cell(0, 1), (TextCell{'c', 0x17}));
}

TEST(TextScreen, WritesInTheCurrentAttribute) {
  TextScreen screen(10, 2);
  screen.textcolor(2);
  screen.write("a");
  screen.textcolor(14);
  screen.write("b");
  EXPECT_EQ(screen.cell(0, 0), (TextCell{'a', 0x02}));
  EXPECT_EQ(screen.cell(1, 0), (TextCell{'b', 0x0E}));
}

struct AttributeCase {
  const char* name;
  std::uint8_t start;
  std::function<void(TextScreen&)> change;
  std::uint8_t expected;
};

void PrintTo(const AttributeCase& c, std::ostream* os) {
  *os << c.name << " from " << static_cast<int>(c.start) << " to " << static_cast<int>(c.expected);
}

class TextScreenAttribute : public testing::TestWithParam<AttributeCase> {};

// The two colour calls own separate bits, so together they can set up each start value: 0x87 is
// reached by textcolor(0x87) and textbackground(0).
TEST_P(TextScreenAttribute, Changes) {
  const AttributeCase& c = GetParam();
  TextScreen screen(10, 2);
  // Reach the start attribute through the API itself: foreground and blink, then background.
  screen.textcolor(c.start & 0x8F);
  screen.textbackground((c.start >> 4) & 0x07);
  // Stops the case here if the start was not reached, since the check after the change would then
  // mean nothing.
  ASSERT_EQ(screen.attribute(), c.start);
  c.change(screen);
  EXPECT_EQ(screen.attribute(), c.expected);
}

// textbackground(n) replaces bits 4 to 6 with the low three bits of n; textcolor(n) replaces the
// rest with n & 0x8F. So 0x87 with background 4 gives 0xC7, and 0x10 with colour 0x7F gives 0x1F.
// Negative numbers go by their low bits: -3 ends in 101, which is background 5, and INT_MIN ends
// in zeros.
INSTANTIATE_TEST_SUITE_P(
    Rules, TextScreenAttribute,
    testing::Values(
        AttributeCase{"background_8_is_black", 0x1E, [](TextScreen& s) { s.textbackground(8); },
                      0x0E},
        AttributeCase{"background_keeps_blink", 0x87, [](TextScreen& s) { s.textbackground(4); },
                      0xC7},
        AttributeCase{"background_takes_three_bits", 0x07,
                      [](TextScreen& s) { s.textbackground(0x1F); }, 0x77},
        AttributeCase{"color_keeps_background", 0x47, [](TextScreen& s) { s.textcolor(2); }, 0x42},
        AttributeCase{"color_with_blink_bit_blinks", 0x07,
                      [](TextScreen& s) { s.textcolor(0x80 | 2); }, 0x82},
        AttributeCase{"color_without_blink_bit_stops_it", 0x87,
                      [](TextScreen& s) { s.textcolor(7); }, 0x07},
        AttributeCase{"color_ignores_bits_4_to_6", 0x10, [](TextScreen& s) { s.textcolor(0x7F); },
                      0x1F},
        AttributeCase{"negative_color", 0x00, [](TextScreen& s) { s.textcolor(-1); }, 0x8F},
        AttributeCase{"background_int_max", 0x07, [](TextScreen& s) { s.textbackground(INT_MAX); },
                      0x77},
        AttributeCase{"background_int_min", 0x77, [](TextScreen& s) { s.textbackground(INT_MIN); },
                      0x07},
        AttributeCase{"negative_background", 0x07, [](TextScreen& s) { s.textbackground(-3); },
                      0x57},
        AttributeCase{"color_int_min", 0x17, [](TextScreen& s) { s.textcolor(INT_MIN); }, 0x10}),
    [](const auto& info) { return info.param.name; });

TEST(TextScreen, BackgroundEightThenClearIsBlackWithForegroundKept) {
  // Covers the 128 attributes without blink: the low four bits give the foreground, the next three
  // the background.
  for (int start = 0; start < 0x80; ++start) {
    TextScreen screen(8, 2);
    screen.textcolor(start & 0x0F);
    screen.textbackground(start >> 4);
    screen.write("junk");
    // 8 has its low three bits clear, so the background becomes 0, and clear() then fills the
    // screen with that attribute.
    screen.textbackground(8);
    screen.clear();
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 8; ++c)
        ASSERT_EQ(screen.cell(c, r), (TextCell{' ', static_cast<std::uint8_t>(start & 0x0F)}))
            << "start attribute " << start;
    EXPECT_EQ(screen.cursor_col(), 0);
    EXPECT_EQ(screen.cursor_row(), 0);
  }
}

// Standard output on the console goes through the BIOS teletype: the characters land in the
// colours already on the screen, whatever the console's attribute.
TEST(TextScreen, TeletypeKeepsTheColoursOnTheScreen) {
  TextScreen screen(6, 2);
  screen.textbackground(1);
  screen.clear();  // blue everywhere
  screen.textcolor(14);
  screen.write("ab");  // yellow on blue in the first two cells
  screen.textbackground(4);
  screen.textcolor(2);
  // X, Y and Z go to columns 0 to 2, two backspaces return to column 1, and Q replaces Y. The
  // first two cells keep yellow on blue (0x1E), while Z falls on a cell that is still the 0x17
  // left by clear().
  screen.teletype("\rXYZ\b\bQ\a\r\nline");
  EXPECT_EQ(screen.cell(0, 0), (TextCell{'X', 0x1E}));
  EXPECT_EQ(screen.cell(1, 0), (TextCell{'Q', 0x1E}));
  EXPECT_EQ(screen.cell(2, 0), (TextCell{'Z', 0x17}));
  EXPECT_EQ(row_text(screen, 1), "line");
  EXPECT_EQ(screen.cell(0, 1).attr, 0x17);
  EXPECT_EQ(screen.take_beeps(), 1);
  EXPECT_EQ(screen.attribute(), 0x42);  // the console's own attribute is not touched

  // Past the bottom row the screen scrolls, the new row in the attribute under the cursor.
  screen.teletype("\r\nnext");
  EXPECT_EQ(row_text(screen, 0), "line");
  EXPECT_EQ(row_text(screen, 1), "next");
  // "next" ends at column 3, so this cell shows the fill of the scrolled row: the blue from under
  // the cursor, not the console's 0x42.
  EXPECT_EQ(screen.cell(5, 1), (TextCell{' ', 0x17}));
  EXPECT_EQ(screen.cursor_col(), 4);
  EXPECT_EQ(screen.cursor_row(), 1);
}

TEST(TextScreen, ModeSwitchBlanksInGreyButKeepsTheConsoleAttribute) {
  TextScreen screen(8, 2);
  screen.textcolor(2);
  screen.write("abc\r\nd");
  screen.mode_switched();
  // The blanks are 0x07 although the console's attribute is 0x02, so this differs from clear(),
  // which fills with the current attribute. Text written afterwards would still use 0x02.
  EXPECT_EQ(screen.cell(0, 0), (TextCell{' ', 0x07}));
  EXPECT_EQ(screen.cell(0, 1), (TextCell{' ', 0x07}));
  EXPECT_EQ(screen.cursor_col(), 0);
  EXPECT_EQ(screen.cursor_row(), 0);
  EXPECT_EQ(screen.attribute(), 0x02);
}

}  // namespace
}  // namespace platform
