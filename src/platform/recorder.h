// The recording folder: a trace of what the program did to the PC, and a snapshot of the screen
// at every key wait.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "platform/framebuffer.h"
#include "platform/text_screen.h"

namespace platform {

class Recorder {
 public:
  // Opens DIR/trace.txt for appending, making DIR if it is missing. On failure returns nullptr
  // and says why in `error`.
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
  void flush() { std::fflush(trace_); }

 private:
  Recorder(std::string dir, std::FILE* trace) : dir_(std::move(dir)), trace_(trace) {}
  template <typename... Args>
  void line(const char* format, Args... args) {
    std::fprintf(trace_, format, args...);
  }
  std::string next_snapshot_path(const char* extension);

  std::string dir_;
  std::FILE* trace_;
  int snapshots_ = 0;
};

}  // namespace platform
