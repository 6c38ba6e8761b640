// The lesson's storage, read as a debugger reads it: the bytes at each local's place, as many as
// its debugging information says, and the blocks the lesson's own heap calls made. Nothing here
// knows what the lesson is expected to hold; a local is known by its name and type alone.
#include "observe/storage.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "observe/observe.h"

namespace observe {
namespace {

// A value of `bytes` bytes (at most eight) at `at`, as the running program holds it: the PC and
// the web page are both little-endian. A local may be read after its scope ended (as its
// function returns), where AddressSanitizer would stop an ordinary load: these are a debugger's
// reads, and the reading function is left out of its checks.
__attribute__((no_sanitize_address, noinline)) std::uint64_t bytes_at(const std::byte* at,
                                                                      std::uint32_t bytes) {
  std::uint64_t value = 0;
  for (std::uint32_t i = 0; i < bytes && i < 8; ++i)
    value |= static_cast<std::uint64_t>(std::to_integer<unsigned>(at[i])) << (8 * i);
  return value;
}

long long number_at(const std::byte* at, std::uint32_t bytes, bool is_signed) {
  std::uint64_t value = bytes_at(at, bytes);
  if (is_signed && bytes > 0 && bytes < 8 && ((value >> (8 * bytes - 1)) & 1) != 0)
    value |= ~0ULL << (8 * bytes);
  return static_cast<long long>(value);
}

// What was written last for one number or pointer.
struct Written {
  std::uint64_t value = 0;
  bool ever = false;
  // True, and the value kept, when `value` is not what was written last.
  bool changes_to(std::uint64_t now) {
    if (ever && value == now) return false;
    value = now;
    ever = true;
    return true;
  }
};

struct PlacedLocal {
  const lesson::Local* local;
  const std::byte* address;
  std::vector<Written> written;  // one an element
};

struct Block {
  const std::byte* address;
  std::size_t bytes;
  std::vector<Written> written;  // one a pointer it holds, once it is read as an array of them
};

class Storage {
 public:
  void begins() { frames_.emplace_back(); }
  void ends() {
    if (!frames_.empty()) frames_.pop_back();
  }

  void place(platform::Recorder& recording, const lesson::Local& local, const void* address) {
    recording.variable(local.name, local.type, address, local.bytes);
    if (frames_.empty()) return;
    const std::uint32_t count = local.elements == 0 ? 1 : local.elements;
    frames_.back().push_back(
        {&local, static_cast<const std::byte*>(address), std::vector<Written>(count)});
  }

  void read(platform::Recorder& recording) {
    if (frames_.empty()) return;
    reached_.clear();
    for (PlacedLocal& placed : frames_.back()) read_local(recording, placed);
    for (Block* block : reached_) read_block(recording, *block);
  }

  void made(const void* block, std::size_t bytes) {
    if (block != nullptr) blocks_.push_back({static_cast<const std::byte*>(block), bytes, {}});
  }
  void released(const void* block) {
    std::erase_if(blocks_, [block](const Block& b) { return b.address == block; });
  }

 private:
  void read_local(platform::Recorder& recording, PlacedLocal& placed) {
    const lesson::Local& local = *placed.local;
    if (local.holds == lesson::Holds::nothing) return;
    for (std::size_t k = 0; k < placed.written.size(); ++k) {
      const std::byte* at = placed.address + k * local.element_bytes;
      const bool is_signed = local.holds == lesson::Holds::signed_number;
      const auto value = static_cast<std::uint64_t>(number_at(at, local.element_bytes, is_signed));
      const int element = local.elements == 0 ? -1 : static_cast<int>(k);
      if (placed.written[k].changes_to(value)) {
        if (local.holds == lesson::Holds::signed_number ||
            local.holds == lesson::Holds::unsigned_number) {
          recording.holds_number(local.name, element, static_cast<long long>(value));
        } else {
          recording.holds_address(local.name, element, static_cast<std::uintptr_t>(value));
        }
      }
      if (local.holds == lesson::Holds::addresses) reach(value);
    }
  }

  // A pointer to pointers that leads to the start of one of the lesson's living blocks leads to
  // an array of pointers, as many as the block holds.
  void reach(std::uint64_t address) {
    for (Block& block : blocks_) {
      if (reinterpret_cast<std::uintptr_t>(block.address) != address) continue;
      if (block.bytes < sizeof(void*)) return;
      if (std::find(reached_.begin(), reached_.end(), &block) == reached_.end())
        reached_.push_back(&block);
      return;
    }
  }

  static void read_block(platform::Recorder& recording, Block& block) {
    block.written.resize(block.bytes / sizeof(void*));
    for (std::size_t k = 0; k < block.written.size(); ++k) {
      const std::uint64_t value = bytes_at(block.address + k * sizeof(void*), sizeof(void*));
      if (block.written[k].changes_to(value))
        recording.holds_in_block(block.address, static_cast<int>(k),
                                 static_cast<std::uintptr_t>(value));
    }
  }

  std::vector<std::vector<PlacedLocal>> frames_;  // the demonstrations running, the last inmost
  std::vector<Block> blocks_;                     // living
  std::vector<Block*> reached_;                   // by the read under way
};

// The storage as the recording sees it: a recording of another PC (a benchmark puts one PC in
// place after another) starts with nothing known.
Storage& storage(const platform::Recorder& recording) {
  static const platform::Recorder* owner = nullptr;
  static Storage known;
  if (owner != &recording) {
    known = Storage();
    owner = &recording;
  }
  return known;
}

// The bookkeeping needs memory of its own; where there is none left the recording stops, as it
// does for any write that fails, and the program goes on.
template <typename Work>
void keeping_track(platform::Recorder& recording, Work work) {
  if (!recording.complete()) return;
  try {
    work(storage(recording));
  } catch (const std::bad_alloc&) {
    recording.out_of_memory();
  }
}

}  // namespace

void storage_begins(platform::Recorder& recording) {
  keeping_track(recording, [](Storage& s) { s.begins(); });
}

void local_placed(platform::Recorder& recording, const lesson::Local& local, const void* address) {
  keeping_track(recording, [&](Storage& s) { s.place(recording, local, address); });
}

void storage_ends(platform::Recorder& recording) {
  keeping_track(recording, [](Storage& s) { s.ends(); });
}

void read_storage(platform::Recorder& recording) {
  keeping_track(recording, [&](Storage& s) { s.read(recording); });
}

void block_made(platform::Recorder& recording, const void* block, std::size_t bytes) {
  keeping_track(recording, [&](Storage& s) { s.made(block, bytes); });
}

void block_released(platform::Recorder& recording, const void* block) {
  keeping_track(recording, [&](Storage& s) { s.released(block); });
}

void write_members(platform::Recorder& recording, const void* object) {
  keeping_track(recording, [&](Storage&) {
    std::vector<long long> values;
    for (const lesson::Field& field : lesson::fields())
      values.push_back(number_at(static_cast<const std::byte*>(object) + field.offset, field.bytes,
                                 field.is_signed));
    recording.members(object, values);
  });
}

void write_before(platform::Recorder& recording, CallSite site) {
  write_line(recording, site);
  read_storage(recording);
}

void demonstration_begins(platform::Recorder& recording, const char* name) {
  recording.begin(name);
  storage_begins(recording);
}

void demonstration_returns(platform::Recorder& recording) { read_storage(recording); }

void demonstration_ends(platform::Recorder& recording, const char* name) {
  storage_ends(recording);
  recording.end(name);
}

}  // namespace observe
