// The recording folder: a trace of what the program did to the PC, and a snapshot of the screen
// at every key wait.
//
// Every file of a recording is made new in its folder: never through a link, never a FIFO or a
// device, never a file that was there before. A write that fails is reported at once, and the
// recording stops there: what is in the folder is whole as far as it goes.
#pragma once

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/models/text/text_screen.h"
#include "platform/models/video/framebuffer.h"

namespace platform {

class Recorder {
 public:
  // Starts a recording in DIR, making DIR if it is missing. A folder that already holds a
  // recording (a trace or a snapshot) is refused: two runs would mix their files. On failure
  // returns nullptr and says why in `error`.
  static std::unique_ptr<Recorder> open(const std::string& dir, std::string& error);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  void text_mode(int cols, int rows) { line("text %d %d\n", cols, rows); }
  void graphics_mode(int width_px, int height_px) { line("graphics %d %d\n", width_px, height_px); }
  void bkcolor(int color) { line("bkcolor %d\n", color); }
  void pixel(int x, int y, int color) { line("pixel %d %d %d\n", x, y, color); }
  void key(int code) { line("key %d\n", code); }
  void error(int code) { line("error %d\n", code); }

  void snapshot(const TextScreen& screen);
  void snapshot(const Framebuffer& framebuffer);
  void flush();

  // False once a write has failed: the recording has stopped short.
  bool complete() const { return failure_.empty(); }
  // What failed, for a message: the file and the reason.
  const std::string& failure() const { return failure_; }

 private:
  Recorder(std::string dir, int dir_fd, std::FILE* trace)
      : dir_(std::move(dir)), dir_fd_(dir_fd), trace_(trace) {}
  template <typename... Args>
  void line(const char* format, Args... args) {
    if (complete() && std::fprintf(trace_, format, args...) < 0) failed("trace.txt", errno);
  }
  // Makes the next snapshot's file; -1 (and the recording stopped) when it cannot.
  int create_snapshot(const char* extension, std::string& name);
  void finish_snapshot(int fd, const std::string& name, bool written);
  void failed(const std::string& name, int error);

  std::string dir_;
  int dir_fd_;
  std::FILE* trace_;
  int snapshots_ = 0;
  std::string failure_;
};

}  // namespace platform
