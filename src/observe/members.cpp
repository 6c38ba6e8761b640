// Every member of cpoint as the lesson calls it. The build sends the lesson's calls here (and
// only the lesson's: natively a link of the lesson's object alone, on the web page a renaming
// in the lesson's compiled code), each stand-in writes what is called, on which object, with
// which arguments, and calls the member itself, which no build renames; after a constructor, and
// after a member that changed its object, the object's members as its memory holds them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "cpoint.h"
#include "observe/observe.h"
#include "observe/storage.h"

// The stand-in for a function is __wrap_ and the function's symbol.
#define STANDS_IN_FOR(symbol) __asm__("__wrap_" #symbol)

// A constructor gives its object back on WebAssembly, and nothing on x86-64.
#if defined(__wasm__)
using Made = cpoint*;
#define MADE return self
#else
using Made = void;
#define MADE return
#endif

using std::int16_t;

extern "C" {
// The complete object's constructors (C1), which the lesson calls for its objects, and the base
// object's (C2), which a class made from cpoint would call; for cpoint they are one.
Made for_make(cpoint*) STANDS_IN_FOR(_ZN6cpointC1Ev);
Made for_make_xy(cpoint*, int16_t, int16_t) STANDS_IN_FOR(_ZN6cpointC1Ess);
Made for_make_xyc(cpoint*, int16_t, int16_t, int16_t) STANDS_IN_FOR(_ZN6cpointC1Esss);
Made for_make_base(cpoint*) STANDS_IN_FOR(_ZN6cpointC2Ev);
Made for_make_base_xy(cpoint*, int16_t, int16_t) STANDS_IN_FOR(_ZN6cpointC2Ess);
Made for_make_base_xyc(cpoint*, int16_t, int16_t, int16_t) STANDS_IN_FOR(_ZN6cpointC2Esss);
void for_draw(cpoint*) STANDS_IN_FOR(_ZN6cpoint4drawEv);
void for_setxy(cpoint*, int16_t, int16_t) STANDS_IN_FOR(_ZN6cpoint5setxyEss);
int16_t for_getx(const cpoint*) STANDS_IN_FOR(_ZNK6cpoint4getxEv);
int16_t for_gety(const cpoint*) STANDS_IN_FOR(_ZNK6cpoint4getyEv);
void for_setcolor(cpoint*, int16_t) STANDS_IN_FOR(_ZN6cpoint8setcolorEs);
void for_swapxy(cpoint*) STANDS_IN_FOR(_ZN6cpoint6swapxyEv);
int16_t for_getcolor(const cpoint*) STANDS_IN_FOR(_ZNK6cpoint8getcolorEv);
}

namespace {

constexpr const char* kClass = "cpoint";

// What a recording is told is written out of the way of a call that records nothing, which
// pays the test of recording() alone.
template <typename... Args>
[[gnu::noinline, gnu::cold]] void write_call(platform::Recorder& recording, observe::CallSite site,
                                             const cpoint* self, const char* name, Args... args) {
  observe::write_before(recording, site);
  recording.member(kClass, self, name, {static_cast<int>(args)...});
}

[[gnu::noinline, gnu::cold]] void write_value(platform::Recorder& recording, observe::CallSite site,
                                              const cpoint* self, const char* name, int value) {
  observe::write_before(recording, site);
  recording.member_value(kClass, self, name, value);
}

// An object's bytes, to tell whether a call changed it.
using Bytes = std::array<std::byte, sizeof(cpoint)>;
Bytes bytes_of(const cpoint* self) {
  Bytes bytes;
  std::memcpy(bytes.data(), self, sizeof bytes);
  return bytes;
}

[[gnu::noinline, gnu::cold]] void write_if_changed(platform::Recorder& recording,
                                                   const cpoint* self, const Bytes& before) {
  if (bytes_of(self) != before) observe::write_members(recording, self);
}

// A constructor is written before it runs, and the object's members as it made them after.
template <typename... Args>
void construct(observe::CallSite site, cpoint* self, Args... args) {
  platform::Recorder* recording = observe::recording();
  if (recording != nullptr) write_call(*recording, site, self, kClass, args...);
  ::new (static_cast<void*>(self)) cpoint(args...);
  if (recording != nullptr) observe::write_members(*recording, self);
}

// A member that may change its object is written before it runs (the pixel `draw` puts comes
// after it), and the object's members after it when it changed them.
template <auto member, typename... Args>
void call(observe::CallSite site, cpoint* self, const char* name, Args... args) {
  platform::Recorder* recording = observe::recording();
  if (recording == nullptr) return (self->*member)(args...);
  write_call(*recording, site, self, name, args...);
  const Bytes before = bytes_of(self);
  (self->*member)(args...);
  write_if_changed(*recording, self, before);
}

// A getter is written after it, with what it gave.
int16_t gave(observe::CallSite site, const cpoint* self, const char* name, int16_t value) {
  if (platform::Recorder* recording = observe::recording())
    write_value(*recording, site, self, name, value);
  return value;
}

}  // namespace

Made for_make(cpoint* self) {
  construct(OBSERVE_CALL_SITE(), self);
  MADE;
}
Made for_make_xy(cpoint* self, int16_t xx, int16_t yy) {
  construct(OBSERVE_CALL_SITE(), self, xx, yy);
  MADE;
}
Made for_make_xyc(cpoint* self, int16_t xx, int16_t yy, int16_t collor) {
  construct(OBSERVE_CALL_SITE(), self, xx, yy, collor);
  MADE;
}
Made for_make_base(cpoint* self) {
  construct(OBSERVE_CALL_SITE(), self);
  MADE;
}
Made for_make_base_xy(cpoint* self, int16_t xx, int16_t yy) {
  construct(OBSERVE_CALL_SITE(), self, xx, yy);
  MADE;
}
Made for_make_base_xyc(cpoint* self, int16_t xx, int16_t yy, int16_t collor) {
  construct(OBSERVE_CALL_SITE(), self, xx, yy, collor);
  MADE;
}

void for_draw(cpoint* self) { call<&cpoint::draw>(OBSERVE_CALL_SITE(), self, "draw"); }
void for_setxy(cpoint* self, int16_t xx, int16_t yy) {
  call<&cpoint::setxy>(OBSERVE_CALL_SITE(), self, "setxy", xx, yy);
}
int16_t for_getx(const cpoint* self) {
  return gave(OBSERVE_CALL_SITE(), self, "getx", self->getx());
}
int16_t for_gety(const cpoint* self) {
  return gave(OBSERVE_CALL_SITE(), self, "gety", self->gety());
}
void for_setcolor(cpoint* self, int16_t cl) {
  call<&cpoint::setcolor>(OBSERVE_CALL_SITE(), self, "setcolor", cl);
}
void for_swapxy(cpoint* self) { call<&cpoint::swapxy>(OBSERVE_CALL_SITE(), self, "swapxy"); }
int16_t for_getcolor(const cpoint* self) {
  return gave(OBSERVE_CALL_SITE(), self, "getcolor", self->getcolor());
}
