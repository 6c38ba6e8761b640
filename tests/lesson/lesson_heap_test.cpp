// The lesson's own heap keeps the lesson safe from its mistakes: what it releases twice, from
// elsewhere or in the wrong form never reaches the real heap wrongly, and what it deletes inside a
// demonstration stays its memory until the demonstration ends, as far as a bound.
#include "observe/heap.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "observe/hooks.h"

namespace {

using observe::LessonHeap;
using Release = LessonHeap::Release;

struct Ended {
  std::vector<const void*> gone;
  std::vector<std::pair<const void*, std::size_t>> leaked;
};

Ended end_demonstration(LessonHeap& heap) {
  Ended ended;
  heap.demonstration_ends(
      true, [&](const void* block) { ended.gone.push_back(block); },
      [&](const void* block, std::size_t bytes) { ended.leaked.emplace_back(block, bytes); });
  return ended;
}

TEST(LessonHeap, EachMistakeIsToldAndGivesNothingBackWrongly) {
  LessonHeap heap;
  heap.demonstration_begins();
  void* point = heap.make(6, 0);
  void* points = heap.make(18, cpoint_lesson_array);
  int local = 0;
  struct Case {
    const char* what;
    void* block;
    std::uint32_t form;
    Release expected;
  } cases[] = {
      {"a delete", point, 0, Release::held},
      {"the same delete again", point, 0, Release::twice},
      {"delete of what new[] made", points, 0, Release::wrong_form_held},
      {"a local's address", &local, 0, Release::not_from_new},
  };
  for (const Case& c : cases) EXPECT_EQ(heap.release(c.block, c.form), c.expected) << c.what;
  EXPECT_TRUE(heap.deleted(static_cast<char*>(point) + 2)) << "inside a deleted point";
  const Ended ended = end_demonstration(heap);
  EXPECT_EQ(std::set<const void*>(ended.gone.begin(), ended.gone.end()),
            (std::set<const void*>{point, points}));
  EXPECT_TRUE(ended.leaked.empty());
  EXPECT_FALSE(heap.deleted(point)) << "given back at the demonstration's end";
  EXPECT_EQ(heap.release(point, 0), Release::not_from_new) << "no longer the lesson's";
}

TEST(LessonHeap, ADeletedBlocksAddressIsNotGivenAgainWithinItsDemonstration) {
  LessonHeap heap;
  heap.demonstration_begins();
  std::set<void*> seen;
  for (int k = 0; k < 100; ++k) {
    void* block = heap.make(6, 0);
    EXPECT_TRUE(seen.insert(block).second) << "an address given twice, at " << k;
    EXPECT_EQ(heap.release(block, 0), Release::held);
  }
  EXPECT_EQ(end_demonstration(heap).gone.size(), 100u);
}

TEST(LessonHeap, AtMostItsBoundOfBlocksIsHeldBack) {
  LessonHeap heap;
  heap.demonstration_begins();
  std::vector<void*> blocks;
  for (std::size_t k = 0; k < LessonHeap::kHeldMost + 1; ++k) {
    blocks.push_back(heap.make(6, 0));
    heap.release(blocks.back(), 0);
  }
  // The oldest was given back for real to make room: it is no longer the lesson's.
  EXPECT_FALSE(heap.deleted(blocks.front()));
  EXPECT_TRUE(heap.deleted(blocks[1]));
  EXPECT_EQ(end_demonstration(heap).gone.size(), LessonHeap::kHeldMost);
}

TEST(LessonHeap, WhatADemonstrationMadeAndKeptIsItsLeak) {
  LessonHeap heap;
  void* before = heap.make(6, 0);  // outside any demonstration: nobody's leak
  heap.demonstration_begins();
  void* kept = heap.make(6, 0);
  void* given = heap.make(80, cpoint_lesson_array);
  heap.release(given, cpoint_lesson_array);
  const Ended ended = end_demonstration(heap);
  ASSERT_EQ(ended.leaked.size(), 1u);
  EXPECT_EQ(ended.leaked[0].first, kept);
  EXPECT_EQ(ended.leaked[0].second, 6u);
  EXPECT_EQ(heap.release(kept, 0), Release::given_back) << "still the lesson's to give back";
  EXPECT_EQ(heap.release(before, 0), Release::given_back) << "outside a demonstration: at once";
}

}  // namespace
