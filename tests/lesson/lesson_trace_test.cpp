// The recording tells where each point lives, from the running program: the real program run
// without a display through items 1 to 5, its trace read back as a person would read it.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lesson/lesson_trace.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

constexpr std::uintptr_t kPointBytes = 6;  // three 16-bit members
constexpr std::uintptr_t kPointerBytes = sizeof(void*);

std::vector<std::string> source_lines(const char* path) {
  std::ifstream in(path);
  std::vector<std::string> lines{""};  // lines count from 1
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class LessonTrace : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::TempDir dir;
    dir.put_driver_file();
    test::ProcessOptions options;
    options.argv = {test::built_program("cpoint-demo")};
    options.cwd = dir.path();
    options.env = {{"CPOINT_DISPLAY", "none"}, {"CPOINT_RECORD", dir.file("rec")}};
    options.input = "1x2x3x4x5x6";
    test::ProcessResult r = test::run_process(options);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    trace_ = new std::string(dir.read("rec/trace.txt"));
    demonstrations_ = new std::vector<test::TracedDemonstration>(test::demonstrations_of(*trace_));
  }
  static void TearDownTestSuite() {
    delete demonstrations_;
    delete trace_;
  }

  static std::string* trace_;
  static std::vector<test::TracedDemonstration>* demonstrations_;
};

std::string* LessonTrace::trace_ = nullptr;
std::vector<test::TracedDemonstration>* LessonTrace::demonstrations_ = nullptr;

TEST_F(LessonTrace, EachItemTellsWhereItsPointsLive) {
  struct Case {
    const char* name;
    std::size_t points;  // objects constructed
    bool on_the_heap;    // each made by its own `new 6` and given back by `delete`
    bool pointer_array;  // a `new[]` of ten pointers, given back last by `delete[]`
    bool side_by_side;   // at consecutive addresses, 6 bytes apart
  } cases[] = {
      {"sluchai1", 1, false, false, false}, {"sluchai2", 1, true, false, false},
      {"sluchai3", 10, false, false, true}, {"sluchai4", 10, true, false, false},
      {"sluchai5", 10, true, true, false},
  };
  ASSERT_EQ(demonstrations_->size(), std::size(cases)) << *trace_;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const test::TracedDemonstration& d = (*demonstrations_)[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(d.name, c.name);
    std::vector<std::uintptr_t> points, blocks, arrays;
    std::multiset<std::uintptr_t> deleted, array_deleted;
    bool releases_started = false, array_released = false;
    for (std::size_t e = 0; e < d.events.size(); ++e) {
      const test::TraceEvent& event = d.events[e];
      if (event.kind() == "new" || event.kind() == "new[]") {
        EXPECT_FALSE(releases_started) << "made after a release";
      }
      if (event.kind() == "new") {
        EXPECT_EQ(event.words[1], std::to_string(kPointBytes));
        blocks.push_back(event.address());
        // The point is made in the block at once.
        ASSERT_LT(e + 1, d.events.size());
        EXPECT_EQ(d.events[e + 1].words[0] + d.events[e + 1].words[2], "cpointcpoint");
        EXPECT_EQ(d.events[e + 1].address(), event.address());
      } else if (event.kind() == "new[]") {
        EXPECT_EQ(event.words[1], std::to_string(10 * kPointerBytes));
        arrays.push_back(event.address());
      } else if (event.kind() == "delete") {
        EXPECT_FALSE(array_released) << "a point given back after its array";
        deleted.insert(event.address());
        releases_started = true;
      } else if (event.kind() == "delete[]") {
        array_deleted.insert(event.address());
        array_released = true;
      } else if (event.kind() == "cpoint" && event.words[2] == "cpoint") {
        points.push_back(event.address());
      } else if (event.kind() == "cpoint") {
        EXPECT_NE(std::find(points.begin(), points.end(), event.address()), points.end())
            << "a member called on an object that was not made: " << event.words[2];
      }
    }
    EXPECT_EQ(points.size(), c.points);
    if (c.on_the_heap) {
      EXPECT_EQ(points, blocks) << "the points are the blocks made for them";
      EXPECT_EQ(deleted, std::multiset<std::uintptr_t>(blocks.begin(), blocks.end()))
          << "each block given back once";
    } else {
      EXPECT_TRUE(blocks.empty() && deleted.empty()) << "no heap";
    }
    if (c.pointer_array) {
      ASSERT_EQ(arrays.size(), 1u);
      EXPECT_EQ(array_deleted, std::multiset<std::uintptr_t>{arrays[0]});
    } else {
      EXPECT_TRUE(arrays.empty() && array_deleted.empty());
    }
    if (c.side_by_side) {
      for (std::size_t p = 1; p < points.size(); ++p)
        EXPECT_EQ(points[p] - points[p - 1], kPointBytes) << "point " << p;
    }
  }
}

// The calls as they are written agree with what the points hold: a model of each point, made
// from its constructor and its setters alone, gives every getter's value and every pixel; and
// every pixel is put by the draw just before it.
TEST_F(LessonTrace, EveryPixelIsDrawnByThePointThatHoldsIt) {
  struct Point {
    int x = 0, y = 0, color = 0;
  };
  int pixels = 0;
  for (const test::TracedDemonstration& d : *demonstrations_) {
    SCOPED_TRACE(d.name);
    std::map<std::uintptr_t, Point> points;
    const Point* drawn = nullptr;  // by the event just before
    for (const test::TraceEvent& e : d.events) {
      const std::vector<std::string>& w = e.words;
      const Point* drawing = nullptr;
      if (e.kind() == "pixel") {
        ASSERT_NE(drawn, nullptr) << "a pixel without its draw";
        EXPECT_EQ(w[1] + " " + w[2] + " " + w[3], std::to_string(drawn->x) + " " +
                                                      std::to_string(drawn->y) + " " +
                                                      std::to_string(drawn->color));
        ++pixels;
      } else if (e.kind() == "delete") {
        points.erase(e.address());
      } else if (e.kind() == "cpoint") {
        if (w[2] == "cpoint") {
          Point made;
          if (w.size() >= 5) made = {std::stoi(w[3]), std::stoi(w[4]), 0};
          if (w.size() == 6) made.color = std::stoi(w[5]);
          points[e.address()] = made;
          continue;
        }
        auto it = points.find(e.address());
        ASSERT_NE(it, points.end()) << "a member of no living point: " << w[2];
        Point& p = it->second;
        if (w[2] == "setxy") p = {std::stoi(w[3]), std::stoi(w[4]), p.color};
        if (w[2] == "setcolor") p.color = std::stoi(w[3]);
        if (w[2] == "swapxy") std::swap(p.x, p.y);
        const std::map<std::string, int> held = {
            {"getx", p.x}, {"gety", p.y}, {"getcolor", p.color}};
        if (auto getter = held.find(w[2]); getter != held.end()) {
          EXPECT_EQ(w[4], std::to_string(getter->second)) << w[2];
        }
        if (w[2] == "draw") drawing = &p;
      }
      drawn = drawing;
    }
  }
  EXPECT_EQ(pixels, 3 + 3 + 30 + 30 + 30);
}

// Every event of the lesson comes after the line of demo.cpp that made it: a line of the
// demonstration's own function, which says what the event is.
TEST_F(LessonTrace, EveryEventNamesTheLineOfDemoCppThatMadeIt) {
  const std::vector<std::string> source = source_lines(DEMO_SOURCE);
  for (const test::TracedDemonstration& d : *demonstrations_) {
    SCOPED_TRACE(d.name);
    // The function's body: from its head to the first line that closes it.
    std::size_t head = 0, close = 0;
    for (std::size_t n = 1; n < source.size(); ++n) {
      if (source[n] == "void " + d.name + "() {") head = n;
      if (head != 0 && close == 0 && n > head && source[n] == "}") close = n;
    }
    ASSERT_NE(close, 0u);
    for (const test::TraceEvent& e : d.events) {
      std::string says;
      if (e.kind() == "cpoint") says = e.words[2];  // the member; "cpoint" for a constructor
      if (e.kind() == "new" || e.kind() == "new[]") says = "new ";
      if (e.kind() == "delete") says = "delete ";
      if (e.kind() == "delete[]") says = "delete[] ";
      if (says.empty()) continue;  // the PC's events
      ASSERT_GT(e.line, static_cast<int>(head)) << e.words[0] << " " << e.words[1];
      ASSERT_LT(e.line, static_cast<int>(close)) << e.words[0] << " " << e.words[1];
      EXPECT_NE(source[e.line].find(says), std::string::npos)
          << "line " << e.line << " \"" << source[e.line] << "\" for " << e.words[0] << " "
          << (e.words.size() > 2 ? e.words[2] : "");
    }
  }
}

}  // namespace
