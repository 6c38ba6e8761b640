// What the build writes for the lesson it watches, one lesson a program (tools/watch_lesson reads
// the lesson's compiled code and its debugging information): the name of its source file, its
// demonstrations with their locals, the data members of the watched class, and each call of a
// member of that class that the lesson makes, by the number the marked code passes. A build that
// could not watch the lesson writes why instead, and nothing calls the observation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace observe::lesson {

// Why this program does not watch its lesson ("clang was not found"); nullptr when it does.
const char* unwatched();

const char* source_file();  // as the trace names it: "demo.cpp"
const char* class_name();   // the watched class: "cpoint"

// What each element of a local holds, as the recording reads it: a number, an address, an
// address of addresses (whose heap array of pointers is read too), or nothing it reads (an
// object, which its calls show).
enum class Holds : std::uint8_t { nothing, signed_number, unsigned_number, address, addresses };

// A local of a demonstration, by its own debugging information; the marked code hands over its
// place as the demonstration starts.
struct Local {
  const char* name;  // as declared
  const char* type;  // as declared: "cpoint*[10]"
  std::uint32_t bytes;
  std::uint32_t elements;       // an array's; 0: not an array
  std::uint32_t element_bytes;  // of each element (of the whole when not an array)
  Holds holds;
};

struct Demonstration {
  const char* name;
  std::span<const Local> locals;  // in the order they are declared
};
std::span<const Demonstration> demonstrations();  // by number

// A data member of the watched class: where it lies in its object, and its bytes, a number.
struct Field {
  std::uint32_t offset;
  std::uint32_t bytes;
  bool is_signed;
};
std::span<const Field> fields();  // in the order the class declares them
std::size_t class_bytes();        // of one object

// How an argument of a member call is written: as a number, an address, or "?".
enum class Argument : std::uint8_t { signed_number, unsigned_number, address, other };
// What a member does to its object: makes it, may change it, or only reads it (const).
enum class Effect : std::uint8_t { makes, may_change, reads };

constexpr int kArgumentsWritten = 4;

// One call of a member of the watched class in the lesson's code.
struct MemberCall {
  const char* member;  // the class's name for a constructor
  Effect effect;
  bool gives_value;        // a member that returns a number, written with it
  std::uint8_t arguments;  // how many the call passes; the first kArgumentsWritten are written
  Argument argument[kArgumentsWritten];
};
std::span<const MemberCall> member_calls();  // by number

}  // namespace observe::lesson
