// The recording: a trace of what the program did to the PC, one event a line, and a snapshot of
// the screen at every key wait, in a folder of its own (recording_folder.h).
//
// A write that fails is reported at once, and the recording stops there: what is in the folder
// is whole as far as it goes, and nothing is written after it.
#pragma once

#include <cerrno>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "platform/models/text/text_screen.h"
#include "platform/models/video/framebuffer.h"
#include "platform/pc/recording_folder.h"

namespace platform {

class Recorder;

// Who writes lines of their own into the recordings, above the PC (the lesson's observation):
// told when a recording starts, before any line of the PC's, and when it ends. One a program; it
// puts itself in place as the program starts (a link-time seam: nothing in the PC names it).
class RecordingListener {
 public:
  virtual void recording_started(Recorder& recorder) = 0;
  virtual void recording_ended(Recorder& recorder) = 0;

 protected:
  ~RecordingListener() = default;
};

class Recorder {
 public:
  // Starts a recording in DIR (recording_folder.h); on failure returns nullptr and says why in
  // `error`.
  static std::unique_ptr<Recorder> open(const std::string& dir, std::string& error);
  // A recording into `files`, which a test provides.
  explicit Recorder(std::unique_ptr<RecordingFiles> files);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  static void listen(RecordingListener* listener) { listener_ = listener; }

  // What the program does to the PC.
  void text_mode(int cols, int rows) { event("text", {cols, rows}); }
  void graphics_mode(int width_px, int height_px) { event("graphics", {width_px, height_px}); }
  void bkcolor(int color) { event("bkcolor", {color}); }
  void pixel(int x, int y, int color) { event("pixel", {x, y, color}); }
  void key(int code) { event("key", {code}); }
  void error(int code) { event("error", {code}); }

  // One line of the trace, without its line end (the listener's own lines come this way).
  void write_line(std::string_view text);

  void snapshot(const TextScreen& screen);
  void snapshot(const Framebuffer& framebuffer);
  // Writes the lines held so far: at every key wait, and at the end.
  void flush();

  // False once a write has failed: the recording has stopped short.
  bool complete() const { return failure_.empty(); }
  // What failed, for a message: the file and the reason.
  const std::string& failure() const { return failure_; }
  // Stops the recording for want of memory to keep track of what it writes: a trace that went
  // on without that would be wrong, not short.
  void out_of_memory() { failed("trace.txt", ENOMEM); }

 private:
  // "WORD N N ...": one of the PC's events, written at every pixel, so made in place.
  void event(const char* word, std::initializer_list<int> numbers);
  // Writes the next snapshot's file, NNNN.EXTENSION, unless the recording has stopped.
  void write_snapshot(const char* extension, std::string_view bytes);
  void failed(const std::string& name, int error);

  static inline RecordingListener* listener_ = nullptr;

  std::unique_ptr<RecordingFiles> files_;
  std::string held_;  // whole lines not yet written
  int snapshots_ = 0;
  std::string failure_;
};

}  // namespace platform
