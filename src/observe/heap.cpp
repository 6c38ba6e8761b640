#include "observe/heap.h"

#include <cstddef>
#include <cstdint>
#include <new>

#include "observe/hooks.h"

namespace observe {
namespace {

std::size_t hash_of(const void* address) {
  // Blocks are aligned: the low bits say nothing.
  const auto bits = reinterpret_cast<std::uintptr_t>(address) >> 4;
  return static_cast<std::size_t>(bits * 0x9E3779B97F4A7C15ULL);
}

}  // namespace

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
  if (!insert({block, bytes, running_.empty() ? 0 : running_.back(), array, false})) {
    give_back(block, array);
    if (nothrow) return nullptr;
    throw std::bad_alloc();
  }
  return block;
}

LessonHeap::Release LessonHeap::release(void* block, std::uint32_t form) {
  Block* b = find(block);
  if (b == nullptr) return Release::not_from_new;
  if (b->deleted) return Release::twice;
  // A release in the wrong form releases the block all the same, in its own form.
  const bool wrong_form = b->array != ((form & cpoint_lesson_array) != 0);
  if (!running_.empty()) {
    try {
      if (held_.size() - oldest_ == kHeldMost) give_back_held_oldest();
      held_.push_back({block, running_.size()});
      b->deleted = true;
      return wrong_form ? Release::wrong_form_held : Release::held;
    } catch (const std::bad_alloc&) {
      // No room to hold it: given back at once, as without the watching.
    }
  }
  give_back(block, b->array);
  remove(b);
  return wrong_form ? Release::wrong_form_given_back : Release::given_back;
}

void LessonHeap::demonstration_begins() {
  ++started_;
  try {
    running_.push_back(started_);
  } catch (const std::bad_alloc&) {
    // Not kept track of: its deletes are given back at once and its blocks are nobody's leak.
  }
}

bool LessonHeap::deleted(const void* address) const {
  // Only a block held back is deleted and still known.
  if (const Block* b = find(address)) return b->deleted;
  const auto* at = static_cast<const std::byte*>(address);
  const std::size_t first =
      held_.size() - oldest_ > kInsideLookedFor ? held_.size() - kInsideLookedFor : oldest_;
  for (std::size_t k = first; k < held_.size(); ++k) {
    const Block* b = find(held_[k].address);
    const auto* begin = static_cast<const std::byte*>(held_[k].address);
    if (b != nullptr && at >= begin && at < begin + b->bytes) return true;
  }
  return false;
}

LessonHeap::Block* LessonHeap::find(const void* address) {
  if (table_.empty()) return nullptr;
  const std::size_t mask = table_.size() - 1;
  for (std::size_t k = hash_of(address) & mask;; k = (k + 1) & mask) {
    Block& b = table_[k];
    if (b.address == nullptr) return nullptr;
    if (b.address == address) return &b;
  }
}

const LessonHeap::Block* LessonHeap::find(const void* address) const {
  return const_cast<LessonHeap*>(this)->find(address);
}

bool LessonHeap::insert(const Block& block) {
  // At most half full, so that a search ends soon at a free slot.
  if (2 * (living_ + 1) > table_.size()) {
    std::vector<Block> old;
    try {
      old.swap(table_);
      table_.assign(old.empty() ? 64 : 2 * old.size(), Block{});
    } catch (const std::bad_alloc&) {
      table_.swap(old);
      return false;
    }
    living_ = 0;
    for (const Block& b : old)
      if (b.address != nullptr) insert(b);
  }
  const std::size_t mask = table_.size() - 1;
  for (std::size_t k = hash_of(block.address) & mask;; k = (k + 1) & mask) {
    if (table_[k].address == nullptr) {
      table_[k] = block;
      ++living_;
      return true;
    }
  }
}

void LessonHeap::remove(Block* block) {
  // The blocks after it that a search would no longer reach move back into its place, so that
  // no slot is left given up.
  const std::size_t mask = table_.size() - 1;
  std::size_t hole = static_cast<std::size_t>(block - table_.data());
  for (std::size_t k = (hole + 1) & mask; table_[k].address != nullptr; k = (k + 1) & mask) {
    const std::size_t home = hash_of(table_[k].address) & mask;
    const bool reaches_hole = hole <= k ? (home <= hole || home > k) : (home <= hole && home > k);
    if (reaches_hole) {
      table_[hole] = table_[k];
      hole = k;
    }
  }
  table_[hole] = Block{};
  --living_;
}

void LessonHeap::give_back(void* address, bool array) {
  if (array) {
    ::operator delete[](address);
  } else {
    ::operator delete(address);
  }
}

void LessonHeap::give_back_held_oldest() {
  Block* b = find(held_[oldest_].address);
  if (b != nullptr) {
    give_back(held_[oldest_].address, b->array);
    remove(b);
  }
  // The gone ones are taken out a bound's worth at a time: each is moved once.
  if (++oldest_ == kHeldMost) {
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(oldest_));
    oldest_ = 0;
  }
}

void LessonHeap::give_back_held(std::size_t from) {
  for (std::size_t k = from; k < held_.size(); ++k) {
    Block* b = find(held_[k].address);
    if (b == nullptr) continue;
    give_back(held_[k].address, b->array);
    remove(b);
  }
  held_.resize(from);
  if (held_.size() == oldest_) {
    held_.clear();
    oldest_ = 0;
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
