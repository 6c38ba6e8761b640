// The lesson watched from outside while a recording listens: the trace of the lesson's lines and
// what its storage holds. The observation puts itself in place as the program starts and is told
// by the PC when a recording starts and ends; it never puts the PC together itself, so that it
// changes nothing of what the program does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "observe/lesson_trace.h"
#include "observe/storage.h"
#include "platform/pc/recorder.h"

namespace observe {

struct Watching {
  explicit Watching(platform::Recorder& recorder) : trace(recorder) { calls.reserve(8); }
  LessonTrace trace;
  Storage storage;
  // The member calls under way: the object, and its bytes as they were before the call.
  struct Call {
    const void* object;
    ObjectBytes bytes_before;
  };
  std::vector<Call> calls;             // room for a few made at the start
  std::vector<std::uint32_t> running;  // the demonstrations running, the last inmost
};

// The watching of the recording under way; nullptr when nothing is recorded, or the recording
// has stopped short.
Watching* watching();

// Runs `work` on the watching; the bookkeeping needs memory of its own, and where there is none
// left the recording stops, as it does for any write that fails, and the program goes on.
template <typename Work>
void while_watching(Work work) {
  Watching* w = watching();
  if (w == nullptr) return;
  try {
    work(*w);
  } catch (const std::bad_alloc&) {
    w->trace.recorder().out_of_memory();
  }
}

// Puts the observation in place to hear of the PC's recordings; true. The table the build writes
// for the lesson calls it as the program starts.
bool listen_to_recordings();

}  // namespace observe
