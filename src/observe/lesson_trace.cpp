/*
 * Turns the events of the watched lesson into text, one line of the trace for each. A method of
 * LessonTrace builds its line in a Line on the stack, piece by piece, and hands the finished text
 * to the recorder's write_line. The one thing remembered between calls is the number of the source
 * line written last: line() uses it to drop repeats and begin() clears it, so begin() has to come
 * before a demonstration's first line().
 */
#include "observe/lesson_trace.h"

#include <charconv>
#include <cstring>

namespace observe {
namespace {

// One line of the trace, made in place: the recording writes a line at nearly every step of the
// lesson, and needs no memory of its own for it. A line too long for it is cut.
class Line {
 public:
  // Copies only what still fits: with 478 of the 480 bytes used, a text of 5 characters adds its
  // first 2, and later pieces add nothing. No terminator is stored, so used_ alone marks the end.
  // The text must not be null, since strlen reads it.
  Line& operator<<(const char* text) {
    const std::size_t n = std::strlen(text);
    const std::size_t room = sizeof text_ - used_;
    const std::size_t copied = n < room ? n : room;
    std::memcpy(text_ + used_, text, copied);
    used_ += copied;
    return *this;
  }
  Line& operator<<(std::int64_t value) { return number(value, 10); }
  // Kept apart from operator<<, which would convert the value to signed and write one of 2^63 or
  // more as negative.
  Line& unsigned_number(std::uint64_t value) { return number(value, 10); }
  Line& hex(std::uint64_t value) {
    *this << "0x";
    return number(value, 16);
  }
  Line& address(const void* at) { return hex(reinterpret_cast<std::uintptr_t>(at)); }
  // The view points into this Line, so it is good only while the Line lives.
  std::string_view text() const { return {text_, used_}; }

 private:
  // A number in the base, as the C library's printf would write it (lower-case hexadecimal).
  template <typename Number>
  Line& number(Number value, int base) {
    // The longest number, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
    // room and the terminator still fits after it.
    char digits[24];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value, base);
    *r.ptr = '\0';
    return *this << digits;
  }

  char text_[480];
  std::size_t used_ = 0;
};

// Widens a signed number of `bytes` bytes to 64 bits. With 2 bytes and bits 0xFFFB, bit 15 is set,
// so the upper 48 bits are filled with ones and the result is -5. The tests on `bytes` keep the
// shifts in range: 8 bytes need no widening, and 0 bytes give 0.
std::int64_t extended(std::uint64_t bits, std::uint32_t bytes) {
  if (bytes < 8) bits &= (std::uint64_t{1} << (8 * bytes)) - 1;
  if (bytes > 0 && bytes < 8 && ((bits >> (8 * bytes - 1)) & 1) != 0)
    bits |= ~std::uint64_t{0} << (8 * bytes);
  return static_cast<std::int64_t>(bits);
}

// Takes the bits at their full 64-bit width, so a signed value must arrive already widened: 0xFFFB
// would be written as 65531, not -5.
void write_value(Line& line, Value value, Shown as) {
  if (!value.set) {
    line << "unset";
    return;
  }
  switch (as) {
    case Shown::signed_number: line << static_cast<std::int64_t>(value.bits); break;
    case Shown::unsigned_number: line.unsigned_number(value.bits); break;
    case Shown::address: line.hex(value.bits); break;
  }
}

}  // namespace

void LessonTrace::unwatched(const char* cause) {
  Line line;
  line << "unwatched " << cause;
  recorder_.write_line(line.text());
}

void LessonTrace::begin(const char* demonstration) {
  // Without this, a demonstration starting on the line written last, say 12, would have its
  // line(12) dropped as a repeat.
  line_ = 0;
  Line line;
  line << "begin " << demonstration;
  recorder_.write_line(line.text());
}

void LessonTrace::end(const char* demonstration) {
  Line line;
  line << "end " << demonstration;
  recorder_.write_line(line.text());
}

void LessonTrace::variable(const lesson::Local& local, const void* at) {
  Line line;
  line << "variable " << local.name << " " << local.type << " ";
  line.address(at) << " ";
  line.unsigned_number(local.bytes);
  recorder_.write_line(line.text());
}

void LessonTrace::line(std::uint32_t number) {
  // A 0 leaves line_ as it was: after 12, 0, 12 only the first 12 is written.
  if (number == 0 || number == line_) return;
  line_ = number;
  Line line;
  line << "line " << lesson::source_file() << " ";
  line.unsigned_number(number);
  recorder_.write_line(line.text());
}

void LessonTrace::holds(const char* name, int element, Value value, Shown as) {
  Line line;
  line << "holds " << name;
  // A negative element means the name stands for the whole local, and no index is written.
  if (element >= 0) line << "[" << std::int64_t{element} << "]";
  line << " ";
  write_value(line, value, as);
  recorder_.write_line(line.text());
}

void LessonTrace::holds_in_block(const void* block, std::size_t element, Value value) {
  Line line;
  line << "holds ";
  line.address(block) << "[";
  line.unsigned_number(element) << "] ";
  write_value(line, value, Shown::address);
  recorder_.write_line(line.text());
}

void LessonTrace::members(const void* object, std::span<const Value> values,
                          std::span<const lesson::Field> fields) {
  Line line;
  line << "members ";
  line.address(object);
  // Stops at the shorter of the two spans, as a value can't be written without its field's width
  // and sign.
  for (std::size_t k = 0; k < values.size() && k < fields.size(); ++k) {
    line << " ";
    if (!values[k].set) {
      line << "unset";
    } else if (fields[k].is_signed) {
      line << extended(values[k].bits, fields[k].bytes);
    } else {
      const std::uint32_t bytes = fields[k].bytes;
      // Bits beyond the field's width are cut off: 0x1FF in a field of 1 byte is written as 255. A
      // field of 8 bytes skips the mask, since a shift by 64 is undefined.
      line.unsigned_number(bytes < 8 ? values[k].bits & ((std::uint64_t{1} << (8 * bytes)) - 1)
                                     : values[k].bits);
    }
  }
  recorder_.write_line(line.text());
}

void LessonTrace::created(bool array, std::size_t bytes, const void* block) {
  Line line;
  line << (array ? "new[] " : "new ");
  line.unsigned_number(bytes) << " ";
  line.address(block);
  recorder_.write_line(line.text());
}

void LessonTrace::released(bool array, const void* block) {
  Line line;
  line << (array ? "delete[] " : "delete ");
  line.address(block);
  recorder_.write_line(line.text());
}

void LessonTrace::member(const lesson::MemberCall& call, const void* object,
                         std::span<const std::int64_t> arguments) {
  Line line;
  line << lesson::class_name() << " ";
  line.address(object) << " " << call.member;
  // The call's own count keeps unused arguments out of the line, and the span's size bounds what
  // can be read. A call with 6 arguments and a span of 4 writes four, then " ...".
  for (std::size_t k = 0; k < call.arguments && k < arguments.size(); ++k) {
    line << " ";
    switch (call.argument[k]) {
      case lesson::Argument::signed_number: line << arguments[k]; break;
      case lesson::Argument::unsigned_number:
        line.unsigned_number(static_cast<std::uint64_t>(arguments[k]));
        break;
      case lesson::Argument::address: line.hex(static_cast<std::uint64_t>(arguments[k])); break;
      case lesson::Argument::other: line << "?"; break;
    }
  }
  if (call.arguments > arguments.size()) line << " ...";
  recorder_.write_line(line.text());
}

void LessonTrace::member_value(const lesson::MemberCall& call, const void* object,
                               std::int64_t value) {
  Line line;
  line << lesson::class_name() << " ";
  line.address(object) << " " << call.member << " = " << value;
  recorder_.write_line(line.text());
}

void LessonTrace::mistake(const char* kind, const void* at, const char* more) {
  Line line;
  line << "mistake " << kind << " ";
  line.address(at);
  // A null or empty `more` adds nothing, not even the space.
  if (more != nullptr && *more != '\0') line << " " << more;
  recorder_.write_line(line.text());
}

}  // namespace observe
