// The lesson's own heap: the build sends the lesson's calls of operator new and delete here (and
// only the lesson's, as it does cpoint's members), so the PC's own blocks never pass this way.
// Each stand-in calls the operator itself and writes what was made or given back; the blocks
// that live are known to the reading of the lesson's storage, for its pointers to pointers.
#include <cstddef>
#include <new>
#include <type_traits>

#include "observe/observe.h"
#include "observe/storage.h"

// The operators' symbols name std::size_t as "m", unsigned long, on x86-64 and on WebAssembly.
static_assert(std::is_same_v<std::size_t, unsigned long>);
#define STANDS_IN_FOR(symbol) __asm__("__wrap_" #symbol)

using std::size_t;
using nothrow = const std::nothrow_t&;

extern "C" {
void* for_new(size_t) STANDS_IN_FOR(_Znwm);
void* for_new_array(size_t) STANDS_IN_FOR(_Znam);
void* for_new_nothrow(size_t, nothrow) STANDS_IN_FOR(_ZnwmRKSt9nothrow_t);
void* for_new_array_nothrow(size_t, nothrow) STANDS_IN_FOR(_ZnamRKSt9nothrow_t);
void for_delete(void*) STANDS_IN_FOR(_ZdlPv);
void for_delete_array(void*) STANDS_IN_FOR(_ZdaPv);
void for_delete_sized(void*, size_t) STANDS_IN_FOR(_ZdlPvm);
void for_delete_array_sized(void*, size_t) STANDS_IN_FOR(_ZdaPvm);
void for_delete_nothrow(void*, nothrow) STANDS_IN_FOR(_ZdlPvRKSt9nothrow_t);
void for_delete_array_nothrow(void*, nothrow) STANDS_IN_FOR(_ZdaPvRKSt9nothrow_t);
}

namespace {

// What a recording is told is written out of the way of a call that records nothing.
[[gnu::noinline, gnu::cold]] void write_made(platform::Recorder& recording, observe::CallSite site,
                                             bool array, size_t bytes, void* block) {
  observe::write_before(recording, site);
  recording.created(array, bytes, block);
  observe::block_made(recording, block, bytes);
}

[[gnu::noinline, gnu::cold]] void write_released(platform::Recorder& recording,
                                                 observe::CallSite site, bool array, void* block) {
  observe::write_before(recording, site);
  recording.released(array, block);
  observe::block_released(recording, block);
}

// A creation that failed is written too, with the null it gave; a new that throws made nothing
// and writes nothing.
void* made(observe::CallSite site, bool array, size_t bytes, void* block) {
  if (platform::Recorder* recording = observe::recording())
    write_made(*recording, site, array, bytes, block);
  return block;
}

// Written before the block goes back; a release of null gives nothing back and writes nothing.
void releasing(observe::CallSite site, bool array, void* block) {
  if (block == nullptr) return;
  if (platform::Recorder* recording = observe::recording())
    write_released(*recording, site, array, block);
}

}  // namespace

void* for_new(size_t n) { return made(OBSERVE_CALL_SITE(), false, n, ::operator new(n)); }
void* for_new_array(size_t n) { return made(OBSERVE_CALL_SITE(), true, n, ::operator new[](n)); }
void* for_new_nothrow(size_t n, nothrow t) {
  return made(OBSERVE_CALL_SITE(), false, n, ::operator new(n, t));
}
void* for_new_array_nothrow(size_t n, nothrow t) {
  return made(OBSERVE_CALL_SITE(), true, n, ::operator new[](n, t));
}

void for_delete(void* p) {
  releasing(OBSERVE_CALL_SITE(), false, p);
  ::operator delete(p);
}
void for_delete_array(void* p) {
  releasing(OBSERVE_CALL_SITE(), true, p);
  ::operator delete[](p);
}
// A compiler that never sizes a release (clang, unless asked) has no sized operators to call.
void for_delete_sized(void* p, [[maybe_unused]] size_t n) {
  releasing(OBSERVE_CALL_SITE(), false, p);
#if defined(__cpp_sized_deallocation)
  ::operator delete(p, n);
#else
  ::operator delete(p);
#endif
}
void for_delete_array_sized(void* p, [[maybe_unused]] size_t n) {
  releasing(OBSERVE_CALL_SITE(), true, p);
#if defined(__cpp_sized_deallocation)
  ::operator delete[](p, n);
#else
  ::operator delete[](p);
#endif
}
void for_delete_nothrow(void* p, nothrow t) {
  releasing(OBSERVE_CALL_SITE(), false, p);
  ::operator delete(p, t);
}
void for_delete_array_nothrow(void* p, nothrow t) {
  releasing(OBSERVE_CALL_SITE(), true, p);
  ::operator delete[](p, t);
}
