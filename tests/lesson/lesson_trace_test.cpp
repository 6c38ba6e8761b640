// The recording tells where each point lives, from the running program: the real program run
// without a display through items 1 to 5, its trace read back as a person would read it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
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

// A point as its calls make it, and whether a call changed it: a member nothing has set is unset.
struct Point {
  std::optional<int> x, y, color;
  bool operator==(const Point&) const = default;
  std::string members() const {
    auto shown = [](std::optional<int> v) { return v ? std::to_string(*v) : "unset"; };
    return shown(x) + " " + shown(y) + " " + shown(color);
  }
};

// Applies a call's words ("cpoint ADDRESS setxy 100 200") to `p`: a constructor makes it anew.
void apply(Point& p, const std::vector<std::string>& w) {
  if (w[2] == "cpoint") {
    p = {};
    if (w.size() >= 5) p = {std::stoi(w[3]), std::stoi(w[4]), std::nullopt};
    if (w.size() == 6) p.color = std::stoi(w[5]);
  }
  if (w[2] == "setxy") p = {std::stoi(w[3]), std::stoi(w[4]), p.color};
  if (w[2] == "setcolor") p.color = std::stoi(w[3]);
  if (w[2] == "swapxy") std::swap(p.x, p.y);
}

std::uintptr_t address_in(const std::string& text) {
  return static_cast<std::uintptr_t>(std::stoull(text, nullptr, 16));
}

class LessonTrace : public testing::Test {
 protected:
  static const test::TracedDemonstration& demonstration(const std::string& name) {
    for (const test::TracedDemonstration& d : *demonstrations_)
      if (d.name == name) return d;
    ADD_FAILURE() << "no " << name << " in " << *trace_;
    static const test::TracedDemonstration none;
    return none;
  }

  static void SetUpTestSuite() {
    const test::RecordedRun r =
        test::recorded_run(test::built_program("cpoint-demo"), "1x2x3x4x5x6");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    trace_ = new std::string(r.trace);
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
        EXPECT_EQ(w[1] + " " + w[2] + " " + w[3], drawn->members());
        ++pixels;
      } else if (e.kind() == "delete") {
        points.erase(e.address());
      } else if (e.kind() == "cpoint") {
        if (w[2] == "cpoint") {
          apply(points[e.address()], w);
          continue;
        }
        auto it = points.find(e.address());
        ASSERT_NE(it, points.end()) << "a member of no living point: " << w[2];
        Point& p = it->second;
        apply(p, w);
        const std::map<std::string, std::optional<int>> held = {
            {"getx", p.x}, {"gety", p.y}, {"getcolor", p.color}};
        if (auto getter = held.find(w[2]); getter != held.end()) {
          ASSERT_TRUE(getter->second.has_value()) << w[2] << " of a member nothing has set";
          EXPECT_EQ(w[4], std::to_string(*getter->second)) << w[2];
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

// After every call that changes a point (its constructor, a setter) the point's members as its
// memory holds them, the same as its calls make them; after a call that changes nothing (a draw,
// a getter), none.
TEST_F(LessonTrace, APointsMembersAreReadAfterEveryCallThatChangesIt) {
  int read = 0;
  for (const test::TracedDemonstration& d : *demonstrations_) {
    SCOPED_TRACE(d.name);
    std::map<std::uintptr_t, Point> points;
    for (std::size_t i = 0; i < d.events.size(); ++i) {
      const std::vector<std::string>& w = d.events[i].words;
      if (w[0] != "cpoint") {
        EXPECT_NE(w[0], "members") << "members after no call that changed a point";
        continue;
      }
      Point& p = points[d.events[i].address()];
      const Point before = p;
      apply(p, w);
      const bool changed = w[2] == "cpoint" || p != before;
      const bool written = i + 1 < d.events.size() && d.events[i + 1].kind() == "members";
      EXPECT_EQ(written, changed) << w[2] << " at event " << i;
      if (!written) continue;
      ++i;
      const test::TraceEvent& members = d.events[i];
      EXPECT_EQ(members.address(), address_in(w[1]));
      EXPECT_EQ(members.words.size(), 5u);
      EXPECT_EQ(members.words[2] + " " + members.words[3] + " " + members.words[4], p.members())
          << "after " << w[2];
      ++read;
    }
  }
  // Item 1: its constructor and three setters; items 3 to 5: ten points of a constructor and
  // five calls that change them each; item 2 as item 1.
  EXPECT_EQ(read, 4 + 4 + 3 * 10 * 6);
}

// Each demonstration begins with its locals, as its source declares them: their names, their
// types, their sizes, each in a place of its own.
TEST_F(LessonTrace, EachDemonstrationBeginsWithItsLocalsAsDeclared) {
  const std::string pointer = std::to_string(kPointerBytes);
  const std::map<std::string, std::vector<std::string>> declared = {
      {"sluchai1", {"point1 cpoint 6"}},
      {"sluchai2", {"point2 cpoint* " + pointer}},
      {"sluchai3", {"i int16_t 2", "point3 cpoint[10] 60"}},
      {"sluchai4", {"i int16_t 2", "point4 cpoint*[10] " + std::to_string(10 * kPointerBytes)}},
      {"sluchai5", {"i int16_t 2", "j int16_t 2", "point5 cpoint** " + pointer}},
  };
  for (const test::TracedDemonstration& d : *demonstrations_) {
    SCOPED_TRACE(d.name);
    std::vector<std::string> seen;
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> places;  // from, to
    std::size_t first = 0;
    while (first < d.events.size() && d.events[first].kind() == "variable") {
      const std::vector<std::string>& w = d.events[first].words;
      ASSERT_EQ(w.size(), 5u);
      seen.push_back(w[1] + " " + w[2] + " " + w[4]);
      places.emplace_back(d.events[first].address(), d.events[first].address() + std::stoul(w[4]));
      ++first;
    }
    EXPECT_EQ(seen, declared.at(d.name));
    for (std::size_t i = first; i < d.events.size(); ++i)
      EXPECT_NE(d.events[i].kind(), "variable") << "a variable after the first event";
    std::sort(places.begin(), places.end());
    for (std::size_t i = 1; i < places.size(); ++i)
      EXPECT_LE(places[i - 1].second, places[i].first) << "two locals in one place";
  }
}

// A local object's place is where its constructor made it: point1 is the object its constructor
// is called on, point3 the first of the ten, each 6 bytes after the last.
TEST_F(LessonTrace, AnAutomaticObjectIsWhereItsVariableIs) {
  for (const auto& [item, variable] : {std::pair{"sluchai1", "point1"}, {"sluchai3", "point3"}}) {
    SCOPED_TRACE(variable);
    const test::TracedDemonstration& d = demonstration(item);
    std::uintptr_t place = 0, bytes = 0;
    std::vector<std::uintptr_t> made;
    for (const test::TraceEvent& e : d.events) {
      if (e.kind() == "variable" && e.words[1] == variable) {
        place = e.address();
        bytes = std::stoul(e.words[4]);
      }
      if (e.kind() == "cpoint" && e.words[2] == "cpoint") made.push_back(e.address());
    }
    ASSERT_EQ(made.size(), bytes / kPointBytes);
    for (std::size_t k = 0; k < made.size(); ++k)
      EXPECT_EQ(made[k], place + k * kPointBytes) << "point " << k;
  }
}

// What the locals hold, read from the running program: each pointer holds what the lesson put in
// it by the time it is used, each counter its turn of the loop, a heap array of pointers its
// points; a line is written only when the value changed; objects, whose calls show them, hold
// nothing here.
TEST_F(LessonTrace, PointersAndCountersHoldWhatTheLessonPutInThem) {
  for (const test::TracedDemonstration& d : *demonstrations_) {
    SCOPED_TRACE(d.name);
    std::map<std::string, std::string> held;  // by name, as the trace writes it
    std::set<std::string> names;              // what a holds line may name
    std::vector<std::string> made;            // the `new 6` blocks, in order
    std::string array;                        // the `new[]` block while it lives
    std::set<std::uintptr_t> used;            // objects a member has been called on
    for (const test::TraceEvent& e : d.events) {
      const std::vector<std::string>& w = e.words;
      if (w[0] == "variable") {
        const std::string name = w[1];
        if (w[2] == "int16_t" || w[2] == "cpoint*" || w[2] == "cpoint**") names.insert(name);
        if (w[2] == "cpoint*[10]")
          for (int k = 0; k < 10; ++k) names.insert(name + "[" + std::to_string(k) + "]");
      } else if (w[0] == "holds") {
        ASSERT_EQ(w.size(), 3u);
        const bool in_array = !array.empty() && w[1].rfind(array + "[", 0) == 0;
        EXPECT_TRUE(names.count(w[1]) != 0 || in_array) << "holds " << w[1];
        EXPECT_NE(held[w[1]], w[2]) << w[1] << " written again unchanged";
        held[w[1]] = w[2];
      } else if (w[0] == "new") {
        made.push_back(w[2]);
        if (d.name == "sluchai5") {
          EXPECT_EQ(held["point5"], array);
        }
      } else if (w[0] == "new[]") {
        array = w[2];
        for (int k = 0; k < 10; ++k) names.insert(array + "[" + std::to_string(k) + "]");
      } else if (w[0] == "delete[]") {
        for (int k = 0; k < 10; ++k) names.erase(array + "[" + std::to_string(k) + "]");
        array.clear();
      } else if (w[0] == "cpoint" && w[2] != "cpoint" && used.insert(e.address()).second) {
        // The first call of a point's members after its constructor: it is reached through
        // what the lesson holds.
        const auto k =
            static_cast<std::size_t>(std::find(made.begin(), made.end(), w[1]) - made.begin());
        const std::string turn = std::to_string(used.size() - 1);
        if (d.name == "sluchai2") {
          EXPECT_EQ(address_in(held["point2"]), address_in(made.at(0)));
        }
        if (d.name == "sluchai3") {
          EXPECT_EQ(held["i"], turn);
        }
        if (d.name == "sluchai4") {
          EXPECT_EQ(held["i"], turn);
          EXPECT_EQ(address_in(held["point4[" + turn + "]"]), address_in(made.at(k)));
          EXPECT_EQ(k, used.size() - 1) << "the k-th point made is the k-th used";
        }
        if (d.name == "sluchai5") {
          EXPECT_EQ(held["i"], turn);
          std::string element = array;
          element += "[" + turn + "]";
          EXPECT_EQ(address_in(held[element]), address_in(made.at(k)));
          EXPECT_EQ(k, used.size() - 1);
        }
      }
    }
    // As each demonstration returns, every loop has run its ten turns.
    if (d.name != "sluchai1" && d.name != "sluchai2") {
      EXPECT_EQ(held["i"], "10");
    }
    if (d.name == "sluchai5") {
      EXPECT_EQ(held["j"], "10");
    }
    EXPECT_EQ(held.count("point1") + held.count("point3"), 0u) << "an object holds nothing here";
  }
}

}  // namespace
