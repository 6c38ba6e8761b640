/*
 * Keeps one Watching alive while a recording runs. The recorder's callbacks create and drop it,
 * and cpoint_lesson_recording is raised and lowered along with it, so watching() costs one integer
 * test when nothing is recorded. No callback arrives until listen_to_recordings() has registered
 * the listener.
 */
#include "observe/observation.h"

#include <cstddef>
#include <memory>
#include <new>

#include "observe/hooks.h"
#include "observe/lesson.h"

std::int32_t cpoint_lesson_recording = 0;

namespace observe {
namespace {

class Listener final : public platform::RecordingListener {
 public:
  void recording_started(platform::Recorder& recorder) override {
    if (const char* cause = lesson::unwatched()) {
      LessonTrace(recorder).unwatched(cause);
      return;
    }
    try {
      watching_ = std::make_unique<Watching>(recorder);
      // Raised last, so a bad_alloc above leaves the flag as it was.
      cpoint_lesson_recording = 1;
    } catch (const std::bad_alloc&) {
      recorder.out_of_memory();
    }
  }

  void recording_ended(platform::Recorder& recorder) override {
    // The end of some other recorder leaves the current watching alone.
    if (watching_ != nullptr && &watching_->trace.recorder() == &recorder) stop();
  }

  Watching* watching() {
    // A recording that stopped short is dropped here, at the next lookup, and the caller gets
    // nullptr.
    if (watching_ != nullptr && !watching_->trace.recorder().complete()) stop();
    return watching_.get();
  }

 private:
  void stop() {
    cpoint_lesson_recording = 0;
    watching_.reset();
  }

  std::unique_ptr<Watching> watching_;
};

// Never destroyed, and made without the heap: a recording may end after the program's statics
// have gone, and the program starts under any memory limit.
Listener& listener() {
  alignas(Listener) static std::byte storage[sizeof(Listener)];
  static Listener* one = new (storage) Listener();
  return *one;
}

}  // namespace

Watching* watching() { return cpoint_lesson_recording != 0 ? listener().watching() : nullptr; }

bool listen_to_recordings() {
  platform::Recorder::listen(&listener());
  return true;
}

}  // namespace observe
