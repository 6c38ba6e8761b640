// The places of a demonstration's locals on the web page. WebAssembly code has no frame a program
// can find: instead the build has the lesson's compiled code hand over the address of each local
// of a demonstration as the demonstration starts (its number in the table the build wrote from
// the same code's debugging information), and say where it returns.
#include "observe/lesson.h"
#include "observe/observe.h"
#include "observe/storage.h"

extern "C" {

// A local of the demonstration that began, at its place.
void cpoint_lesson_local(int number, const void* address) {
  if (platform::Recorder* recording = observe::recording())
    observe::local_placed(*recording, observe::lesson::locals()[number], address);
}

// The demonstration returns: its storage is read a last time, while its frame still holds it.
void cpoint_lesson_returns() {
  if (platform::Recorder* recording = observe::recording())
    observe::demonstration_returns(*recording);
}

}  // extern "C"
