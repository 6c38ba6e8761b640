// Where each demonstration starts and ends, natively, and where its locals live. The compiler
// brackets every function of the lesson's file with these two calls (-finstrument-functions, a
// flag of that file's build, which keeps them where it inlines a function); they write a line
// for the functions the build named as demonstrations. (The web page's build wraps those
// functions at its link instead.)
//
// The call at the start comes once the demonstration has set up its frame. The lesson is
// compiled without optimisation and with frame pointers, so that each local lives at a fixed
// place in that frame, as its debugging information says; this file is compiled with frame
// pointers too (its build says so), so that its own frame holds the demonstration's frame pointer
// and lies just under its stack pointer.
#include <cstddef>

#include "observe/lesson.h"
#include "observe/observe.h"
#include "observe/storage.h"

namespace {

const observe::lesson::Demonstration* demonstration(void* function) {
  for (const observe::lesson::Demonstration& d : observe::lesson::demonstrations())
    if (reinterpret_cast<void*>(d.function) == function) return &d;
  return nullptr;
}

}  // namespace

extern "C" {

// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the compiler calls
void __cyg_profile_func_enter(void* function, void* /*call_site*/) {
  const observe::lesson::Demonstration* d = demonstration(function);
  if (d == nullptr) return;
  platform::Recorder* recording = observe::recording();
  if (recording == nullptr) return;
  observe::demonstration_begins(*recording, d->name);
  // This function's frame: the frame pointer it saved (the demonstration's), then the address it
  // returns to, then the demonstration's stack as it made this call.
  auto* const* own = static_cast<std::byte* const*>(__builtin_frame_address(0));
  const std::byte* const frame_pointer = own[0];
  const auto* const stack_pointer = reinterpret_cast<const std::byte*>(own + 2);
  for (const observe::lesson::Local& local : d->locals) {
    const std::byte* base =
        local.base == observe::lesson::Base::frame_pointer ? frame_pointer : stack_pointer;
    observe::local_placed(*recording, local, base + local.offset);
  }
}

// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the compiler calls
void __cyg_profile_func_exit(void* function, void* /*call_site*/) {
  const observe::lesson::Demonstration* d = demonstration(function);
  if (d == nullptr) return;
  if (platform::Recorder* recording = observe::recording()) {
    observe::demonstration_returns(*recording);
    observe::demonstration_ends(*recording, d->name);
  }
}

}  // extern "C"
