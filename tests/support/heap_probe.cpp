/*
 * Replaces the global operator new and delete, keeping each block's size in a header in front of
 * it so that live and peak blocks can be counted. Every form of new here ends in allocate and
 * every delete in release, which share atomic counters. The nothrow forms ask should_fail first,
 * and tests switch that on and off.
 */
#include "support/heap_probe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace test::heap {
namespace {

constexpr std::size_t kTracked = 1024;  // sizes counted one by one
// A full alignment unit, so that the pointer handed out stays as well aligned as the one from
// malloc.
constexpr std::size_t kHeader = alignof(std::max_align_t);

// These need no run-time initialization, so allocations made before main are counted correctly
// too.
std::atomic<long> g_live[kTracked];
std::atomic<long> g_peak[kTracked];
std::atomic<long> g_live_total{0};
std::atomic<bool> g_failing{false};
std::atomic<std::size_t> g_fail_min{0};
std::atomic<std::size_t> g_fail_max{0};
std::atomic<int> g_fail_skip{0};

void* allocate(std::size_t size) {
  void* raw = std::malloc(size + kHeader);
  if (raw == nullptr) return nullptr;
  *static_cast<std::size_t*>(raw) = size;
  if (size < kTracked) {
    long now = ++g_live[size];
    long peak = g_peak[size].load();
    // When the exchange fails, peak is reloaded, so the loop ends as soon as another thread has
    // stored a value at least as high.
    while (now > peak && !g_peak[size].compare_exchange_weak(peak, now)) {
    }
  }
  ++g_live_total;
  return static_cast<char*>(raw) + kHeader;
}

void release(void* p) {
  if (p == nullptr) return;
  // Valid only for pointers that came from allocate, since the size is read from the header.
  void* raw = static_cast<char*>(p) - kHeader;
  std::size_t size = *static_cast<std::size_t*>(raw);
  if (size < kTracked) --g_live[size];
  --g_live_total;
  std::free(raw);
}

bool should_fail(std::size_t size) {
  if (!g_failing.load() || size < g_fail_min.load() || size > g_fail_max.load()) return false;
  // Only requests inside the size range use up the skip count: with 3, three succeed and every
  // later one fails until stop_failing.
  if (g_fail_skip.load() > 0) {
    --g_fail_skip;
    return false;
  }
  return true;
}

void* allocate_or_throw(std::size_t size) {
  void* p = allocate(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

long live_blocks_of_size(std::size_t size) { return size < kTracked ? g_live[size].load() : 0; }
long live_blocks() { return g_live_total.load(); }
long peak_blocks_of_size(std::size_t size) { return size < kTracked ? g_peak[size].load() : 0; }
void reset_peaks() {
  // Peaks restart from the live count, not from zero, because existing blocks are still alive.
  for (std::size_t i = 0; i < kTracked; ++i) g_peak[i] = g_live[i].load();
}

void fail_nothrow_allocations(std::size_t min_size, std::size_t max_size, int skip) {
  g_fail_min = min_size;
  g_fail_max = max_size;
  g_fail_skip = skip;
  // Set last, so that the limits are in place before any request is tested.
  g_failing = true;
}

void stop_failing() { g_failing = false; }

}  // namespace test::heap

void* operator new(std::size_t size) { return test::heap::allocate_or_throw(size); }
void* operator new[](std::size_t size) { return test::heap::allocate_or_throw(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return test::heap::should_fail(size) ? nullptr : test::heap::allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return test::heap::should_fail(size) ? nullptr : test::heap::allocate(size);
}
void operator delete(void* p) noexcept { test::heap::release(p); }
void operator delete[](void* p) noexcept { test::heap::release(p); }
void operator delete(void* p, std::size_t) noexcept { test::heap::release(p); }
void operator delete[](void* p, std::size_t) noexcept { test::heap::release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { test::heap::release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { test::heap::release(p); }
