// The lesson's line for a call on the web page. WebAssembly code has no return address a program
// can read; instead the build has the lesson's compiled code store the line of each watched call
// (read from the compiler's own line information) here, just before the call.
#include "observe/lesson.h"
#include "observe/observe.h"

// Written by the lesson's code, read and cleared by the stand-in the call reaches: a call the
// build did not mark finds 0, never the line of an earlier one.
extern "C" {
int cpoint_lesson_call_line = 0;
}

namespace observe {

int take_call_line() {
  int line = cpoint_lesson_call_line;
  cpoint_lesson_call_line = 0;
  return line;
}

void write_line(platform::Recorder& recording, CallSite site) {
  if (site != 0) recording.source_line(lesson::source_file(), site);
}

}  // namespace observe
