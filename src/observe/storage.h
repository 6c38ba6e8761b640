// What the lesson's storage holds, read from the running program's memory as a debugger reads it,
// with the places, sizes and types from the lesson's own debugging information: the locals of the
// demonstrations running, the lesson's blocks on the heap (the arrays of pointers a pointer to
// pointers leads to among them), and which of their bytes have been written since their storage
// began, so that what nothing wrote is told apart from any value. The lesson's own writes are
// told (its code is marked); what a member of the class writes into its object is seen in the
// object's bytes, which hold a fill of their own until then, as a debugging heap's do (the
// lesson never reads what nothing wrote, so the fill changes nothing it does).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "observe/lesson.h"
#include "observe/lesson_trace.h"

namespace observe {

// An object's data members as the recording reads them (the first of them, for a class of very
// many), and its bytes (the first of them), kept without memory of their own: one of each at
// every call of a member.
struct Members {
  static constexpr std::size_t kMost = 16;
  std::array<Value, kMost> values{};
  std::size_t count = 0;
  std::span<const Value> read() const { return {values.data(), count}; }
};
struct ObjectBytes {
  static constexpr std::size_t kMost = 64;
  std::array<std::byte, kMost> bytes{};
  std::size_t count = 0;
};

class Storage {
 public:
  // A demonstration begins; its locals are placed after it, one by one, and read until it ends.
  void demonstration_begins();
  void place(LessonTrace& trace, const lesson::Local& local, const void* address);
  void demonstration_ends();

  // The lesson's code wrote these bytes.
  void wrote(const void* at, std::size_t bytes);

  // The lesson's blocks on the heap: made, deleted (the block is held, its bytes still the
  // lesson's) and given back for real.
  void block_made(const void* block, std::size_t bytes);
  void block_deleted(const void* block);
  void block_gone(const void* block);

  // Before each of the lesson's events, and once more as a demonstration returns: writes what a
  // number or a pointer among the locals of the demonstration running, or in a heap array of
  // pointers that one of them leads to, holds when it is not what was written last for it.
  void read(LessonTrace& trace);

  // An object's data members as its memory holds them, each unset where nothing wrote it.
  Members members_of(const void* object) const;
  // The object's bytes, before a member is called on it; after it, the bytes it changed are
  // written, and true when it changed any.
  static ObjectBytes bytes_of(const void* object);
  bool member_wrote(const void* object, const ObjectBytes& before);

 private:
  // A stretch of the lesson's storage: a local, or a block on the heap.
  struct Region {
    const std::byte* start = nullptr;
    std::size_t bytes = 0;
    std::vector<bool> written;  // a byte each
    bool is_block = false;
    std::vector<Value> last;  // what was written last for each element read (an array's)
    bool ever_read = false;
  };
  struct Placed {
    const lesson::Local* local;
    Region* region;
  };

  Region* region_holding(const std::byte* at);
  const Region* region_holding(const std::byte* at) const;
  Value value_at(const Region& region, std::size_t offset, std::size_t bytes, bool is_signed) const;
  void read_local(LessonTrace& trace, const Placed& placed);
  void read_block(LessonTrace& trace, Region& block);

  std::map<std::uintptr_t, Region> regions_;  // by the address where each starts
  std::vector<std::vector<Placed>> frames_;   // the demonstrations running, the last inmost
  std::vector<Region*> reached_;              // the blocks the read under way leads to
};

}  // namespace observe
