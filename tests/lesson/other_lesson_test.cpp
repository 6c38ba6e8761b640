// The observation reads the running program, not a script of the demonstration program: another
// lesson (other_lesson.cpp: a heap array of objects, two points in a structure, a pointer to a
// constant point, another order of calls), built against the same observation, gets its own
// trace, every address, line, local and member right.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lesson/lesson_trace.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

// The number of the first line of the file that holds `text`.
int line_holding(const std::string& text) {
  std::ifstream in(OTHER_LESSON_SOURCE);
  int n = 1;
  for (std::string line; std::getline(in, line); ++n)
    if (line.find(text) != std::string::npos) return n;
  ADD_FAILURE() << "no line holds " << text;
  return 0;
}

// Whether `actual` is the line `expected` says. In `expected`, "{A}" stands for an address seen
// first there, "{A+6}" for 6 bytes after it, "{?}" for any address (what a pointer held before
// it was given a value); "line @TEXT" for the line of the file holding TEXT.
bool matches(const std::string& expected, const std::string& actual,
             std::map<std::string, std::uintptr_t>& addresses) {
  std::string wanted = expected;
  if (std::size_t at = wanted.find(" @"); wanted.rfind("line ", 0) == 0 && at != std::string::npos)
    wanted = wanted.substr(0, at) + " " + std::to_string(line_holding(wanted.substr(at + 2)));
  const std::vector<std::string> want = test::words_of(wanted), got = test::words_of(actual);
  if (want.size() != got.size()) return false;
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (want[i].front() != '{') {
      if (want[i] != got[i]) return false;
      continue;
    }
    if (got[i].rfind("0x", 0) != 0) return false;
    if (want[i] == "{?}") continue;
    const std::uintptr_t address = std::stoull(got[i], nullptr, 16);
    const std::string inside = want[i].substr(1, want[i].size() - 2);
    const std::size_t plus = inside.find('+');
    const std::string name = inside.substr(0, plus);
    const std::uintptr_t offset = plus == std::string::npos ? 0 : std::stoul(inside.substr(plus));
    if (addresses.count(name) == 0) addresses[name] = address - offset;
    if (addresses[name] + offset != address) return false;
  }
  return true;
}

TEST(OtherLesson, GetsATraceOfItsOwn) {
  const test::RecordedRun r = test::recorded_run(OTHER_LESSON_PROGRAM, "");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string& trace = r.trace;

  const std::string pointer = std::to_string(sizeof(void*));
  const std::vector<std::string> expected = {
      "text 80 25",
      "graphics 640 480",
      // Two points in an automatic structure, side by side where the structure is; the second's
      // colour to the first.
      "begin para",
      "variable two pair_of_points {A} 12",
      "line other_lesson.cpp @pair_of_points two{",
      "cpoint {A} cpoint 1 2",
      "members {A} 1 2 unset",
      "cpoint {A+6} cpoint 3 4 5",
      "members {A+6} 3 4 5",
      "line other_lesson.cpp @two.far.draw();",
      "cpoint {A+6} draw",
      "pixel 3 4 5",
      "line other_lesson.cpp @two.near.setcolor(",
      "cpoint {A+6} getcolor = 5",
      "cpoint {A} setcolor 5",
      "members {A} 1 2 5",
      "line other_lesson.cpp @two.near.draw();",
      "cpoint {A} draw",
      "pixel 1 2 5",
      "end para",
      // Three points in one heap array: one new[], three constructors that set nothing, the
      // last point placed, coloured and mirrored; the pointer holds the array once it is given
      // it, the pointer to a constant point the last one once it is given it, and neither holds
      // anything before.
      "begin razom",
      "variable row cpoint* {R} " + pointer,
      "variable seen const cpoint* {S} " + pointer,
      "line other_lesson.cpp @new cpoint[3]",
      "holds row unset",
      "holds seen unset",
      "new[] 18 {B}",
      "cpoint {B} cpoint",
      "members {B} unset unset unset",
      "cpoint {B+6} cpoint",
      "members {B+6} unset unset unset",
      "cpoint {B+12} cpoint",
      "members {B+12} unset unset unset",
      "line other_lesson.cpp @row[2].setxy(7, 9);",
      "holds row {B}",
      "cpoint {B+12} setxy 7 9",
      "members {B+12} 7 9 unset",
      "line other_lesson.cpp @row[2].setcolor(1);",
      "cpoint {B+12} setcolor 1",
      "members {B+12} 7 9 1",
      "line other_lesson.cpp @row[2].swapxy();",
      "cpoint {B+12} swapxy",
      "members {B+12} 9 7 1",
      "line other_lesson.cpp @row[2].draw();",
      "cpoint {B+12} draw",
      "pixel 9 7 1",
      "line other_lesson.cpp @row[0].setcolor(",
      "holds seen {B+12}",
      "cpoint {B+12} getcolor = 1",
      "cpoint {B} setcolor 4",
      "members {B} unset unset 4",
      "line other_lesson.cpp @delete[] row;",
      "delete[] {B}",
      "end razom",
      // A point of menu's own, outside any demonstration: its members, and no locals.
      "line other_lesson.cpp @cpoint last(",
      "cpoint {C} cpoint 30 40 2",
      "members {C} 30 40 2",
      "line other_lesson.cpp @last.draw();",
      "cpoint {C} draw",
      "pixel 30 40 2",
      "text 80 25",
  };
  std::istringstream in(trace);
  std::vector<std::string> actual;
  for (std::string line; std::getline(in, line);) actual.push_back(line);
  ASSERT_EQ(actual.size(), expected.size()) << trace;
  std::map<std::string, std::uintptr_t> addresses;
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_TRUE(matches(expected[i], actual[i], addresses))
        << "line " << i + 1 << ": \"" << actual[i] << "\", expected \"" << expected[i] << "\"";
}

}  // namespace
