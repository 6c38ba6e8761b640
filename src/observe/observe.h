// The lesson watched from outside: what each of the observation's stand-ins knows of the call it
// stands in for, and where it writes what it saw. The lesson's own files are never changed for
// it: the build sends the lesson's calls of cpoint's members and of the heap's operators here,
// and the stand-ins call the real ones.
#pragma once

#include "platform/pc/machine.h"
#include "platform/pc/recorder.h"

namespace observe {

// The recording of the PC this program runs on; nullptr when nothing is recorded, or when the
// PC has not been put together yet (the observation never puts it together itself, so that it
// changes nothing of what the program does). Every stand-in looks here first: a run that records
// nothing pays this test and the call.
inline platform::Recorder* recording() {
  platform::Machine* pc = platform::Machine::booted();
  return pc != nullptr ? pc->recorder() : nullptr;
}

// Where the call came from, taken by each stand-in as it starts. On a PC, the address the call
// returns to, in the lesson's code. On the web page, whose code has no addresses a program can
// read, the build has the lesson's code hand over the line of each watched call just before it.
#if defined(__wasm__)
using CallSite = int;
int take_call_line();
#define OBSERVE_CALL_SITE() ::observe::take_call_line()
#else
using CallSite = const void*;
#define OBSERVE_CALL_SITE() __builtin_extract_return_addr(__builtin_return_address(0))
#endif

// Writes the lesson's line that made the call, when it is known and not the one written last.
void write_line(platform::Recorder& recording, CallSite site);

// Writes what comes before one of the lesson's events: the line that made the call, then what
// the storage of the demonstration running holds that changed (observe/storage.h).
void write_before(platform::Recorder& recording, CallSite site);

// A demonstration of the lesson starts, returns (its storage read a last time, while its frame
// still holds it) and ends. Natively the compiler's calls at the start and end of each function
// of the lesson say so; on the web page the build wraps the demonstrations and has each of them
// say where it returns.
void demonstration_begins(platform::Recorder& recording, const char* name);
void demonstration_returns(platform::Recorder& recording);
void demonstration_ends(platform::Recorder& recording, const char* name);

}  // namespace observe
