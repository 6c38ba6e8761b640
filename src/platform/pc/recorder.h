// The recording folder: a trace of what the program did to the PC, and a snapshot of the screen
// at every key wait.
//
// Every file of a recording is made new in its folder: never through a link, never a FIFO or a
// device, never a file that was there before. A write that fails is reported at once, and the
// recording stops there: what is in the folder is whole as far as it goes.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <span>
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

  // What the program does with its objects, as the lesson's observation sees it from outside
  // the lesson's code. Addresses are the running program's own.
  //
  // "line FILE N": the line of the lesson's source that makes the events after it, written only
  // when it is not the line written last, so that every event of the trace has a known line.
  void source_line(const char* file, int number);
  // "new BYTES ADDRESS" (or "new[]"): a creation on the heap, 0x0 when it failed.
  void created(bool array, std::size_t bytes, const void* address);
  // "delete ADDRESS" (or "delete[]"): a release, written while the address is still the block's.
  void released(bool array, const void* address);
  // "CLASS ADDRESS MEMBER ARGS...": a member called on the object at ADDRESS (the class's name as
  // MEMBER for a constructor).
  void member(const char* class_name, const void* object, const char* name,
              std::initializer_list<int> args = {});
  // "CLASS ADDRESS MEMBER = VALUE": a member that gave a value back.
  void member_value(const char* class_name, const void* object, const char* name, int value);
  // "begin FUNCTION" and "end FUNCTION": where a demonstration starts and ends. A demonstration's
  // first event always has its line after "begin": its part of the trace can be read alone.
  void begin(const char* function);
  void end(const char* function) { line("end %s\n", function); }
  // "variable NAME TYPE ADDRESS BYTES": a local of the demonstration that began, as declared.
  void variable(const char* name, const char* type, const void* address, std::size_t bytes);
  // "holds NAME VALUE": what a number or a pointer in the function's storage holds now. NAME is
  // a local's, or with `element` >= 0 an element of a local array's (NAME[K]); a pointer's value
  // is an address.
  void holds_number(const char* name, int element, long long value);
  void holds_address(const char* name, int element, std::uintptr_t value);
  // "holds 0xBLOCK[K] ADDRESS": an element of an array of pointers on the heap, by its block.
  void holds_in_block(const void* block, int element, std::uintptr_t value);
  // "members ADDRESS VALUE...": an object's data members, in the order its class declares them.
  void members(const void* object, std::span<const long long> values);

  void snapshot(const TextScreen& screen);
  void snapshot(const Framebuffer& framebuffer);
  void flush();

  // False once a write has failed: the recording has stopped short.
  bool complete() const { return failure_.empty(); }
  // What failed, for a message: the file and the reason.
  const std::string& failure() const { return failure_; }
  // Stops the recording for want of memory to keep track of what it writes: a trace that went
  // on without that would be wrong, not short.
  void out_of_memory() { failed("trace.txt", ENOMEM); }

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
  // The source line written last; none at the start and after "begin".
  const char* line_file_ = nullptr;
  int line_number_ = 0;
};

}  // namespace platform
