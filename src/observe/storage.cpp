// The lesson's storage, read as a debugger reads it: the bytes at each local's place, as many as
// its debugging information says, and the blocks the lesson's own heap calls made. Nothing here
// knows what the lesson is expected to hold; a local is known by its name and type alone, a
// value's being set by the lesson's own writes.
#include "observe/storage.h"

#include <algorithm>
#include <cstring>

namespace observe {
namespace {

// A heap array of pointers is read as far as this many of them: a lesson's million-element
// array would otherwise fill the trace at every event.
constexpr std::size_t kBlockElementsRead = 1024;

// What fresh storage holds until something writes it: a value no lesson is likely to write
// (-23131 as a 16-bit number, an address no program has).
constexpr std::byte kFresh{0xA5};

// A value of `bytes` bytes (at most eight) at `at`, as the running program holds it: the PC and
// the web page are both little-endian. A local may be read after its scope ended (as its
// function returns), where AddressSanitizer would stop an ordinary load: these are a debugger's
// reads, and the reading function is left out of its checks.
__attribute__((no_sanitize_address, noinline)) std::uint64_t bytes_at(const std::byte* at,
                                                                      std::size_t bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < bytes && i < 8; ++i)
    value |= static_cast<std::uint64_t>(std::to_integer<unsigned>(at[i])) << (8 * i);
  return value;
}

std::uint64_t extended(std::uint64_t value, std::size_t bytes, bool is_signed) {
  if (is_signed && bytes > 0 && bytes < 8 && ((value >> (8 * bytes - 1)) & 1) != 0)
    value |= ~std::uint64_t{0} << (8 * bytes);
  return value;
}

bool same(Value a, Value b) { return a.set == b.set && (!a.set || a.bits == b.bits); }

std::uintptr_t address_of(const void* at) { return reinterpret_cast<std::uintptr_t>(at); }

}  // namespace

void Storage::demonstration_begins() { frames_.emplace_back(); }

void Storage::place(LessonTrace& trace, const lesson::Local& local, const void* address) {
  trace.variable(local, address);
  if (frames_.empty()) return;
  const auto* start = static_cast<const std::byte*>(address);
  Region& region = regions_[address_of(start)];
  region = Region{start, local.bytes, std::vector<bool>(local.bytes), false, {}, false};
  std::memset(const_cast<std::byte*>(start), std::to_integer<int>(kFresh), local.bytes);
  frames_.back().push_back({&local, &region});
}

void Storage::demonstration_ends() {
  if (frames_.empty()) return;
  for (const Placed& placed : frames_.back()) regions_.erase(address_of(placed.region->start));
  frames_.pop_back();
}

Storage::Region* Storage::region_holding(const std::byte* at) {
  auto it = regions_.upper_bound(address_of(at));
  if (it == regions_.begin()) return nullptr;
  --it;
  Region& region = it->second;
  return at < region.start + region.bytes ? &region : nullptr;
}

const Storage::Region* Storage::region_holding(const std::byte* at) const {
  return const_cast<Storage*>(this)->region_holding(at);
}

void Storage::wrote(const void* at, std::size_t bytes) {
  const auto* p = static_cast<const std::byte*>(at);
  const std::byte* const end = p + bytes;
  while (p < end) {
    Region* region = region_holding(p);
    if (region == nullptr) {
      // Not the lesson's storage that is watched: on to the next region the write may reach.
      auto next = regions_.upper_bound(address_of(p));
      if (next == regions_.end() || next->first >= address_of(end)) return;
      p += next->first - address_of(p);
      continue;
    }
    const std::byte* stop = std::min(end, region->start + region->bytes);
    std::fill(region->written.begin() + (p - region->start),
              region->written.begin() + (stop - region->start), true);
    p = stop;
  }
}

void Storage::block_made(const void* block, std::size_t bytes) {
  if (block == nullptr) return;
  const auto* start = static_cast<const std::byte*>(block);
  regions_[address_of(start)] = Region{start, bytes, std::vector<bool>(bytes), true, {}, false};
  std::memset(const_cast<std::byte*>(start), std::to_integer<int>(kFresh), bytes);
}

void Storage::block_deleted(const void* /*block*/) {
  // The block is held back until its demonstration ends: its bytes stay the lesson's, and what
  // a pointer leads to there is still read.
}

void Storage::block_gone(const void* block) { regions_.erase(address_of(block)); }

Value Storage::value_at(const Region& region, std::size_t offset, std::size_t bytes,
                        bool is_signed) const {
  if (offset + bytes > region.bytes) return {};
  for (std::size_t k = offset; k < offset + bytes; ++k)
    if (!region.written[k]) return {};
  return {true, extended(bytes_at(region.start + offset, bytes), bytes, is_signed)};
}

void Storage::read(LessonTrace& trace) {
  if (frames_.empty()) return;
  reached_.clear();
  for (const Placed& placed : frames_.back()) read_local(trace, placed);
  for (Region* block : reached_) read_block(trace, *block);
}

void Storage::read_local(LessonTrace& trace, const Placed& placed) {
  const lesson::Local& local = *placed.local;
  if (local.holds == lesson::Holds::nothing || local.element_bytes == 0) return;
  Region& region = *placed.region;
  const std::size_t count = local.elements == 0 ? 1 : local.elements;
  const bool is_signed = local.holds == lesson::Holds::signed_number;
  const Shown shown = local.holds == lesson::Holds::signed_number     ? Shown::signed_number
                      : local.holds == lesson::Holds::unsigned_number ? Shown::unsigned_number
                                                                      : Shown::address;
  region.last.resize(count);
  for (std::size_t k = 0; k < count; ++k) {
    const Value now = value_at(region, k * local.element_bytes, local.element_bytes, is_signed);
    if (!region.ever_read || !same(region.last[k], now)) {
      region.last[k] = now;
      trace.holds(local.name, local.elements == 0 ? -1 : static_cast<int>(k), now, shown);
    }
    // A pointer to pointers that leads to the start of one of the lesson's blocks leads to an
    // array of pointers, as many as the block holds.
    if (local.holds == lesson::Holds::addresses && now.set) {
      auto block = regions_.find(static_cast<std::uintptr_t>(now.bits));
      if (block != regions_.end() && block->second.is_block &&
          block->second.bytes >= sizeof(void*) &&
          std::find(reached_.begin(), reached_.end(), &block->second) == reached_.end())
        reached_.push_back(&block->second);
    }
  }
  region.ever_read = true;
}

void Storage::read_block(LessonTrace& trace, Region& block) {
  const std::size_t count = std::min(block.bytes / sizeof(void*), kBlockElementsRead);
  block.last.resize(count);
  for (std::size_t k = 0; k < count; ++k) {
    const Value now = value_at(block, k * sizeof(void*), sizeof(void*), false);
    if (!block.ever_read || !same(block.last[k], now)) {
      block.last[k] = now;
      trace.holds_in_block(block.start, k, now);
    }
  }
  block.ever_read = true;
}

ObjectBytes Storage::bytes_of(const void* object) {
  ObjectBytes kept;
  kept.count = std::min(lesson::class_bytes(), ObjectBytes::kMost);
  std::memcpy(kept.bytes.data(), object, kept.count);
  return kept;
}

bool Storage::member_wrote(const void* object, const ObjectBytes& before) {
  const auto* at = static_cast<const std::byte*>(object);
  if (std::memcmp(at, before.bytes.data(), before.count) == 0) return false;
  if (Region* region = region_holding(at)) {
    for (std::size_t k = 0; k < before.count; ++k) {
      const std::size_t offset = static_cast<std::size_t>(at - region->start) + k;
      if (offset < region->bytes && at[k] != before.bytes[k]) region->written[offset] = true;
    }
  }
  return true;
}

Members Storage::members_of(const void* object) const {
  const auto* at = static_cast<const std::byte*>(object);
  const Region* region = region_holding(at);
  Members members;
  for (const lesson::Field& field : lesson::fields()) {
    if (members.count == Members::kMost) break;
    Value& value = members.values[members.count++];
    if (region == nullptr) {
      // Storage the observation does not follow (not a demonstration's, not the lesson's heap):
      // what its memory holds.
      value = {true,
               extended(bytes_at(at + field.offset, field.bytes), field.bytes, field.is_signed)};
    } else {
      value = value_at(*region, static_cast<std::size_t>(at - region->start) + field.offset,
                       field.bytes, field.is_signed);
    }
  }
  return members;
}

}  // namespace observe
