/*
 * Runs printable and report_without_memory on control bytes, broken UTF-8 and overlong text, and
 * compares what they give with the text expected on the terminal. The first two tests call
 * printable directly, once for escaping and once for shortening. The last one swaps the C
 * library's global program name and captures stderr, so it has to put the name back after each
 * case.
 */
#include "platform/pc/messages.h"

#include <errno.h>

#include <gtest/gtest.h>

#include <string>

namespace platform::messages {
namespace {

TEST(Messages, ControlBytesAreEscapedAndTextIsKept) {
  struct Case {
    const char* name;
    std::string value;
    std::string shown;
  } cases[] = {
      {"plain", "/tmp/figures", "/tmp/figures"},
      {"c0_and_del", "a\x1b[2J\x07\x7f", "a\\x1B[2J\\x07\\x7F"},
      {"raw_c1",
       "a\x9b"
       "31mb\x9d",
       "a\\x9B31mb\\x9D"},
      {"utf8_c1",
       "a\xc2\x9b"
       "31m",
       "a\\u009B31m"},
      {"utf8_text_kept", "caf\xc3\xa9 \xe2\x96\x80 \xf0\x9f\x98\x80",
       "caf\xc3\xa9 \xe2\x96\x80 \xf0\x9f\x98\x80"},
      {"not_utf8", "\xc3(\xe2\x82\xc0\x80\xed\xa0\x80",
       "\\xC3(\\xE2\\x82\\xC0\\x80\\xED\\xA0\\x80"},
      {"cut_short_sequence", "a\xe2\x96", "a\\xE2\\x96"},
      {"nul", std::string("a\0b", 3), "a\\x00b"},
  };
  for (const Case& c : cases) EXPECT_EQ(printable(c.value), c.shown) << c.name;
}

TEST(Messages, ALongValueIsShortenedInTheMiddleBetweenCharacters) {
  EXPECT_EQ(printable(std::string(kMaxShownBytes, 'a')), std::string(kMaxShownBytes, 'a'));

  // The length shown is that of the original value: 5 + 100000 + 1 + 6 = 100012 bytes, with Esc
  // counted as one byte and not as its four-character escape.
  std::string huge = "/head" + std::string(100'000, 'x') + "\x1b" + "tail.d";
  std::string shown = printable(huge);
  EXPECT_TRUE(shown.starts_with("/headxxx")) << shown;
  EXPECT_NE(shown.find("...xxx"), std::string::npos) << shown;
  EXPECT_TRUE(shown.ends_with("x\\x1Btail.d (100012 bytes)")) << shown;
  EXPECT_LT(shown.size(), 2 * kMaxShownBytes);

  // A character of several bytes is never cut in two at either end.
  std::string wide;
  for (int i = 0; i < 100; ++i) wide += "\xe2\x96\x80";
  shown = printable(wide);
  std::string around = shown.substr(0, shown.find(" ("));
  // Steps over whole characters of three bytes, so a character cut on either side of the dots
  // fails the comparison.
  for (std::size_t i = 0; i < around.size();) {
    if (around.compare(i, 3, "...") == 0) {
      i += 3;
      continue;
    }
    ASSERT_EQ(around.compare(i, 3, "\xe2\x96\x80"), 0) << shown;
    i += 3;
  }
}

// The line for when no memory is left is built on the stack: the program's name in it is escaped
// byte by byte, never a control byte to the terminal.
TEST(Messages, TheLineWithoutMemoryEscapesTheProgramsName) {
  struct Case {
    std::string name;
    std::string line;
  } cases[] = {
      {"cpoint-demo", "cpoint-demo: out of memory at start\n"},
      {"a\x1b]0;x\x07\x9b", "a\\x1B]0;x\\x07\\x9B: out of memory at start\n"},
      {std::string(100, 'n'), std::string(64, 'n') + "...: out of memory at start\n"},
  };
  char* own_name = program_invocation_short_name;
  for (Case& c : cases) {
    program_invocation_short_name = c.name.data();
    testing::internal::CaptureStderr();
    report_without_memory("out of memory at start");
    std::string written = testing::internal::GetCapturedStderr();
    // Restored before the check and before the cases go, as the global points into the string of
    // the current case.
    program_invocation_short_name = own_name;
    EXPECT_EQ(written, c.line);
  }
}

}  // namespace
}  // namespace platform::messages
