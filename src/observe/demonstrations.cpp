// Where each demonstration starts and ends, natively. The compiler brackets every function of the
// lesson's file with these two calls (-finstrument-functions, a flag of that file's build, which
// keeps them where it inlines a function); they write a line for the functions the build named
// as demonstrations. (The web page's build wraps those functions at its link instead.)
#include "observe/lesson.h"
#include "observe/observe.h"

namespace {

const char* demonstration(void* function) {
  for (std::size_t i = 0; i < observe::lesson::demonstration_count; ++i)
    if (reinterpret_cast<void*>(observe::lesson::demonstrations[i].function) == function)
      return observe::lesson::demonstrations[i].name;
  return nullptr;
}

}  // namespace

extern "C" {

void __cyg_profile_func_enter(void* function, void* /*call_site*/) {
  if (const char* name = demonstration(function)) observe::demonstration_begins(name);
}

void __cyg_profile_func_exit(void* function, void* /*call_site*/) {
  if (const char* name = demonstration(function)) observe::demonstration_ends(name);
}

}  // extern "C"
