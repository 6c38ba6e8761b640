// What the build writes for the lesson it watches, one lesson a program: the name of its source
// file, the locals of its demonstrations and the data members of the watched class, as the
// lesson's own debugging information describes them, and natively the lines of its code (read
// from the lesson's object by tools/make_line_table) and its demonstrations, the functions whose
// start and end the recording marks. (On the web page each call brings its line, the link wraps
// the demonstrations, and the lesson's code hands over the address of each local.)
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

// What each element of a local holds, as the recording reads it: a number, an address, an
// address of addresses (whose heap array of pointers is read too), or nothing it reads (an
// object, which its calls show).
enum class Holds : std::uint8_t { nothing, signed_number, unsigned_number, address, addresses };

// Where a local lives natively, in its function's frame: at `offset` from the frame pointer, or
// from the stack pointer as the function makes a call. (On the web page the lesson's code hands
// each local's address over itself.)
enum class Base : std::uint8_t { frame_pointer, stack_pointer };

// A local of a demonstration, by its own debugging information.
struct Local {
  const char* name;  // as declared
  const char* type;  // as declared: "cpoint*[10]"
  std::uint32_t bytes;
  std::uint32_t elements;       // an array's; 0: not an array
  std::uint32_t element_bytes;  // of each element (of the whole when not an array)
  Holds holds;
  Base base;
  std::int32_t offset;
};

// A data member of the watched class: where it lies in its object, and its bytes, a number.
struct Field {
  std::uint32_t offset;
  std::uint32_t bytes;
  bool is_signed;
};
std::span<const Field> fields();  // in the order the class declares them

struct Demonstration {
  void (*function)();
  const char* name;
  std::span<const Local> locals;  // in the order they are declared
};
std::span<const Demonstration> demonstrations();  // natively

// On the web page: every demonstration's locals, by the numbers the build gave them in the
// lesson's code.
std::span<const Local> locals();

}  // namespace observe::lesson
