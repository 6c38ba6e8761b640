// The heap, watched: a test binary that links heap_probe.cpp has its global operator new and
// delete replaced, so that it can count live blocks and make allocations fail.
#pragma once

#include <cstddef>

namespace test::heap {

// Blocks allocated and not yet freed, of exactly `size` bytes, and of any size.
long live_blocks_of_size(std::size_t size);
long live_blocks();
// The most blocks of `size` bytes alive at once since the last reset_peaks().
long peak_blocks_of_size(std::size_t size);
void reset_peaks();

// From now on, allocations that may fail (new with std::nothrow) of `min_size` to `max_size`
// bytes fail, after `skip` of them have succeeded. Allocations that throw are never failed.
void fail_nothrow_allocations(std::size_t min_size, std::size_t max_size, int skip = 0);
void stop_failing();

}  // namespace test::heap
