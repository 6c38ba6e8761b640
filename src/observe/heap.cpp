#include "observe/heap.h"

#include <cstddef>
#include <new>

#include "observe/hooks.h"

namespace observe {

void* LessonHeap::make(std::size_t bytes, std::uint32_t form) {
  const bool array = (form & cpoint_lesson_array) != 0;
  const bool nothrow = (form & cpoint_lesson_nothrow) != 0;
  void* block = nullptr;
  if (nothrow) {
    block = array ? ::operator new[](bytes, std::nothrow) : ::operator new(bytes, std::nothrow);
    if (block == nullptr) return nullptr;
  } else {
    block = array ? ::operator new[](bytes) : ::operator new(bytes);
  }
  // Kept track of, or not made at all: a block the heap did not know of could not be released.
  try {
    blocks_.emplace(block, Block{bytes, form & cpoint_lesson_array, false});
    if (!running_.empty() && untracked_ == 0) running_.back().made.push_back(block);
  } catch (const std::bad_alloc&) {
    blocks_.erase(block);
    give_back(block, Block{bytes, form & cpoint_lesson_array, false});
    if (nothrow) return nullptr;
    throw;
  }
  return block;
}

LessonHeap::Release LessonHeap::release(void* block, std::uint32_t form) {
  auto it = blocks_.find(block);
  if (it == blocks_.end()) return Release::not_from_new;
  Block& b = it->second;
  if (b.deleted) return Release::twice;
  // A release in the wrong form releases the block all the same, in its own form.
  const bool wrong_form = b.form != (form & cpoint_lesson_array);
  if (running_.empty() || untracked_ > 0) {
    give_back(block, b);
    blocks_.erase(it);
    return wrong_form ? Release::wrong_form_given_back : Release::given_back;
  }
  try {
    running_.back().held.push_back(block);
  } catch (const std::bad_alloc&) {
    give_back(block, b);  // no room to hold it: given back at once, as without the watching
    blocks_.erase(it);
    return wrong_form ? Release::wrong_form_given_back : Release::given_back;
  }
  b.deleted = true;
  return wrong_form ? Release::wrong_form_held : Release::held;
}

void LessonHeap::demonstration_begins() {
  try {
    running_.emplace_back();
  } catch (const std::bad_alloc&) {
    ++untracked_;  // its deletes are given back at once
  }
}

bool LessonHeap::deleted(const void* address) const {
  // Only a block held back is deleted and still known: they are few, those of the
  // demonstrations running.
  const auto* at = static_cast<const std::byte*>(address);
  for (const Demonstration& d : running_) {
    for (void* block : d.held) {
      auto it = blocks_.find(block);
      const auto* begin = static_cast<const std::byte*>(block);
      if (it != blocks_.end() && at >= begin && at < begin + it->second.bytes) return true;
    }
  }
  return false;
}

void LessonHeap::give_back(void* block, const Block& b) {
  if (b.form != 0) {
    ::operator delete[](block);
  } else {
    ::operator delete(block);
  }
}

LessonHeap& lesson_heap() {
  // Never destroyed, and made without the heap: a lesson's static object may give its block back
  // after the program's own statics have gone.
  alignas(LessonHeap) static std::byte storage[sizeof(LessonHeap)];
  static LessonHeap* heap = new (storage) LessonHeap();
  return *heap;
}

}  // namespace observe
