// What the build writes for the lesson it watches, one lesson a program: the name of its source
// file and, natively, the lines of its code (read from the lesson's object by
// tools/make_line_table) and its demonstrations, the functions whose start and end the recording
// marks. (On the web page each call brings its line, and the link wraps the demonstrations.)
#pragma once

#include <cstdint>
#include <span>

namespace observe::lesson {

const char* source_file();  // as the trace names it: "demo.cpp"

struct Row {
  std::uint32_t offset;  // from the section's start; the row holds up to the next one
  std::uint32_t line;    // 0: code of no line of the lesson's file
};
// One section of the lesson's code, placed at run time by a function of the lesson's own that
// lies in it: wherever the loader put the program, the section starts `anchor_offset` bytes
// before that function.
struct Code {
  void (*anchor)();
  std::uint32_t anchor_offset;
  std::uint32_t size;
  std::span<const Row> rows;  // by offset
};
std::span<const Code> code();

struct Demonstration {
  void (*function)();
  const char* name;
};
std::span<const Demonstration> demonstrations();

}  // namespace observe::lesson
