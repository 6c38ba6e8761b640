// A teacher's lesson of mistakes with the heap (lessons/mistakes.cpp), watched as the lesson is:
// each item makes one mistake, the recording names it once, with the block's address (and a
// leak's size), and the program goes on to the end, its heap whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lesson/lesson_trace.h"
#include "support/process.h"

namespace {

// The address the first line of `kind` in the demonstration names (its words[2] for new, [1]
// otherwise), or "" when it has none.
std::string address_of_first(const test::TracedDemonstration& d, const std::string& kind,
                             const std::string& name = "") {
  for (const test::TraceEvent& e : d.events) {
    if (e.kind() != kind) continue;
    if (kind == "variable" && e.words[1] != name) continue;
    return kind == "new" || kind == "new[]" || kind == "variable"
               ? e.words[kind == "variable" ? 3 : 2]
               : e.words[1];
  }
  return "";
}

TEST(Mistakes, EachIsNamedOnceAsItHappensAndTheProgramGoesOn) {
  const test::RecordedRun r = test::recorded_run(MISTAKES_PROGRAM, "1x2x3x4x5x6");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string& trace = r.trace;
  const std::vector<test::TracedDemonstration> demonstrations = test::demonstrations_of(trace);
  ASSERT_EQ(demonstrations.size(), 5u) << trace;

  struct Case {
    const char* demonstration;
    std::string mistake;  // with its address, as the rows below find it
  };
  const test::TracedDemonstration& one = demonstrations[0];
  const test::TracedDemonstration& two = demonstrations[1];
  const test::TracedDemonstration& three = demonstrations[2];
  const test::TracedDemonstration& four = demonstrations[3];
  const test::TracedDemonstration& five = demonstrations[4];
  const Case cases[] = {
      {"sluchai1", "mistake leak " + address_of_first(one, "new") + " 6"},
      {"sluchai2", "mistake wrong-delete " + address_of_first(two, "new[]")},
      {"sluchai3", "mistake double-delete " + address_of_first(three, "new")},
      {"sluchai4", "mistake deleted-object " + address_of_first(four, "new") + " draw"},
      {"sluchai5", "mistake not-from-new " + address_of_first(five, "variable", "point5")},
  };
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const test::TracedDemonstration& d = demonstrations[k];
    SCOPED_TRACE(cases[k].demonstration);
    EXPECT_EQ(d.name, cases[k].demonstration);
    std::vector<std::string> mistakes;
    for (const test::TraceEvent& e : d.events)
      if (e.kind() == "mistake") mistakes.push_back(test::joined(e.words));
    EXPECT_EQ(mistakes, std::vector<std::string>{cases[k].mistake}) << trace;
  }
  // The leak is named as its demonstration ends, and the wrong form still releases the array.
  EXPECT_EQ(test::joined(one.events.back().words), cases[0].mistake);
  EXPECT_NE(address_of_first(two, "delete"), "");
  // The point used after its delete is the lesson's memory still: it draws where it was.
  bool drawn = false;
  for (const test::TraceEvent& e : four.events)
    drawn = drawn || test::joined(e.words) == "pixel 100 100 5";
  EXPECT_TRUE(drawn) << "the deleted point drew nothing";
}

// The five ways of holding points make no mistake.
TEST(Mistakes, TheLessonOfTheFiveWaysMakesNone) {
  const test::RecordedRun r = test::recorded_run(test::built_program("cpoint-demo"), "1x2x3x4x5x6");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.trace.find("mistake"), std::string::npos);
}

}  // namespace
