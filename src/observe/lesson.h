// What the build writes for the lesson it watches, one lesson a program: the name of its source
// file, the lines of its code (natively, read from the lesson's object by tools/make_line_table),
// and its demonstrations, the functions whose start and end the recording marks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace observe::lesson {

extern const char source_file[];  // as the trace names it: "demo.cpp"

// One section of the lesson's code, placed at run time by a function of the lesson's own that
// lies in it: wherever the loader put the program, the section starts `anchor_offset` bytes
// before that function.
struct Row {
  std::uint32_t offset;  // from the section's start; the row holds up to the next one
  std::uint32_t line;    // 0: code of no line of the lesson's file
};
struct Code {
  void (*anchor)();
  std::uint32_t anchor_offset;
  std::uint32_t size;
  const Row* rows;  // by offset
  std::size_t row_count;
};
extern const Code code[];
extern const std::size_t code_count;

struct Demonstration {
  void (*function)();
  const char* name;
};
extern const Demonstration demonstrations[];
extern const std::size_t demonstration_count;

}  // namespace observe::lesson
