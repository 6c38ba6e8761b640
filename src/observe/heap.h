// The lesson's own heap: every block the lesson's code asks of operator new, in every form, and
// every release it asks of delete. It keeps the lesson safe from its own mistakes whether or not
// anything is recorded: a release of a block twice, or of an address that never came from new, is
// not passed on to the real heap, and one in the wrong form releases the block in its own. A block
// the lesson deletes inside a demonstration is held back until the demonstration ends (the most
// recent kHeldMost of them), so that an object used after its delete is still the lesson's memory,
// and no later new of that demonstration gets its address: what the recording shows of a dangling
// pointer stays true.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace observe {

class LessonHeap {
 public:
  static constexpr std::size_t kHeldMost = 4096;

  LessonHeap() = default;
  LessonHeap(const LessonHeap&) = delete;
  LessonHeap& operator=(const LessonHeap&) = delete;

  // A block of `bytes` (observe/hooks.h's forms: the array form, and the form that gives null
  // rather than throwing); nullptr or std::bad_alloc as operator new itself.
  void* make(std::size_t bytes, std::uint32_t form);

  enum class Release : std::uint8_t {
    given_back,
    held,
    wrong_form_given_back,  // released in the wrong form: given back (or held) in its own
    wrong_form_held,
    twice,         // nothing done
    not_from_new,  // nothing done
  };
  // A release the lesson asks for.
  Release release(void* block, std::uint32_t form);

  // A demonstration starts and ends: at its end the blocks deleted in it are given back for real,
  // each passed to gone(block), and each it made that still lives is passed to leaked(block,
  // bytes) when `find_leaks`.
  void demonstration_begins();
  template <typename Gone, typename Leaked>
  void demonstration_ends(bool find_leaks, Gone gone, Leaked leaked);

  // The block holding `address` was deleted and is held back: an object there has been deleted.
  // (An address inside a block, not at its start, is looked for among the most recent
  // kInsideLookedFor held back.)
  static constexpr std::size_t kInsideLookedFor = 256;
  bool deleted(const void* address) const;

 private:
  // A block the heap made and has not given back, in a table of open addressing: no memory of
  // its own for each block.
  struct Block {
    const void* address = nullptr;  // nullptr: a free slot
    std::size_t bytes = 0;
    std::uint32_t made_in = 0;  // the demonstration's number, counted from 1; 0: none
    bool array = false;
    bool deleted = false;
  };
  Block* find(const void* address);
  const Block* find(const void* address) const;
  bool insert(const Block& block);  // false for want of memory
  void remove(Block* block);
  static void give_back(void* address, bool array);
  void give_back_held_oldest();
  void give_back_held(std::size_t from);

  std::vector<Block> table_;            // a power of two long, or empty
  std::size_t living_ = 0;              // blocks in the table
  std::vector<std::uint32_t> running_;  // the demonstrations running, the last inmost
  std::uint32_t started_ = 0;           // demonstrations started so far
  // The blocks held back, oldest first, each with the depth of the demonstration it was deleted
  // in: the inmost demonstration's are the last.
  struct Held {
    void* address;
    std::size_t depth;
  };
  std::vector<Held> held_;  // from oldest_ on: those before it have gone (made without memory)
  std::size_t oldest_ = 0;
};

template <typename Gone, typename Leaked>
void LessonHeap::demonstration_ends(bool find_leaks, Gone gone, Leaked leaked) {
  if (running_.empty()) return;
  const std::size_t depth = running_.size();
  std::size_t first = held_.size();
  while (first > oldest_ && held_[first - 1].depth >= depth) --first;
  for (std::size_t k = first; k < held_.size(); ++k) gone(held_[k].address);
  give_back_held(first);
  if (find_leaks) {
    for (const Block& b : table_)
      if (b.address != nullptr && !b.deleted && b.made_in == running_.back())
        leaked(b.address, b.bytes);
  }
  running_.pop_back();
}

LessonHeap& lesson_heap();

}  // namespace observe
