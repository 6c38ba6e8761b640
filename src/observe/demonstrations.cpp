// Where each demonstration starts and ends, natively. The compiler brackets every function of the
// lesson's file with these two calls (-finstrument-functions, a flag of that file's build, which
// keeps them where it inlines a function); they write a line for the functions the build named
// as demonstrations. (The web page's build wraps those functions at its link instead.)
#include "observe/lesson.h"
#include "observe/observe.h"

namespace {

const char* demonstration(void* function) {
  for (const observe::lesson::Demonstration& d : observe::lesson::demonstrations())
    if (reinterpret_cast<void*>(d.function) == function) return d.name;
  return nullptr;
}

}  // namespace

extern "C" {

// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the compiler calls
void __cyg_profile_func_enter(void* function, void* /*call_site*/) {
  if (const char* name = demonstration(function)) observe::demonstration_begins(name);
}

// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the compiler calls
void __cyg_profile_func_exit(void* function, void* /*call_site*/) {
  if (const char* name = demonstration(function)) observe::demonstration_ends(name);
}

}  // extern "C"
