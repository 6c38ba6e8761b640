// The lesson's own heap: every block the lesson's code asks of operator new, in every form, and
// every release it asks of delete. It keeps the lesson safe from its own mistakes whether or not
// anything is recorded: a release of a block twice, in the wrong form, or of an address that
// never came from new is not passed on to the real heap, and a block the lesson deletes inside a
// demonstration is held back until the demonstration ends, so that an object used after its
// delete is still the lesson's memory and no later new of that demonstration gets its address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace observe {

class LessonHeap {
 public:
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

  // A demonstration starts and ends: at its end the blocks it deleted are given back for real.
  void demonstration_begins();
  // Each block given back for real is passed to gone(block), and each the demonstration made
  // that still lives to leaked(block, bytes).
  template <typename Gone, typename Leaked>
  void demonstration_ends(Gone gone, Leaked leaked);

  // The block holding `address` was deleted and is held back: an object there has been deleted.
  bool deleted(const void* address) const;

 private:
  struct Block {
    std::size_t bytes;
    std::uint32_t form;
    bool deleted;
  };
  struct Demonstration {
    std::vector<void*> made;
    std::vector<void*> held;
  };
  static void give_back(void* block, const Block& b);

  std::unordered_map<const void*, Block> blocks_;  // made and not yet given back
  std::vector<Demonstration> running_;             // the last inmost
  int untracked_ = 0;  // demonstrations begun without room to keep track of them
};

template <typename Gone, typename Leaked>
void LessonHeap::demonstration_ends(Gone gone, Leaked leaked) {
  if (untracked_ > 0) {
    --untracked_;
    return;
  }
  if (running_.empty()) return;
  Demonstration ended = std::move(running_.back());
  running_.pop_back();
  for (void* block : ended.held) {
    auto it = blocks_.find(block);
    if (it == blocks_.end()) continue;
    give_back(block, it->second);
    blocks_.erase(it);
    gone(block);
  }
  for (void* block : ended.made) {
    auto it = blocks_.find(block);
    if (it != blocks_.end() && !it->second.deleted) leaked(block, it->second.bytes);
  }
}

LessonHeap& lesson_heap();

}  // namespace observe
