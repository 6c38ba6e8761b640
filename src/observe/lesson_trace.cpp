#include "observe/lesson_trace.h"

#include <cinttypes>
#include <cstdio>

namespace observe {
namespace {

std::string hex(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%" PRIx64, value);
  return text;
}

std::string address(const void* at) { return hex(reinterpret_cast<std::uintptr_t>(at)); }

std::string number(std::uint64_t bits, std::uint32_t bytes, bool is_signed) {
  if (bytes < 8) bits &= (std::uint64_t{1} << (8 * bytes)) - 1;
  if (is_signed && bytes > 0 && bytes < 8 && ((bits >> (8 * bytes - 1)) & 1) != 0)
    bits |= ~std::uint64_t{0} << (8 * bytes);
  return is_signed ? std::to_string(static_cast<std::int64_t>(bits)) : std::to_string(bits);
}

std::string shown(Value value, Shown as) {
  if (!value.set) return "unset";
  switch (as) {
    case Shown::signed_number: return std::to_string(static_cast<std::int64_t>(value.bits));
    case Shown::unsigned_number: return std::to_string(value.bits);
    case Shown::address: return hex(value.bits);
  }
  return "?";
}

}  // namespace

void LessonTrace::unwatched(const char* cause) { write(std::string("unwatched ") + cause); }

void LessonTrace::begin(const char* demonstration) {
  line_ = 0;
  write(std::string("begin ") + demonstration);
}

void LessonTrace::end(const char* demonstration) { write(std::string("end ") + demonstration); }

void LessonTrace::variable(const lesson::Local& local, const void* at) {
  write(std::string("variable ") + local.name + " " + local.type + " " + address(at) + " " +
        std::to_string(local.bytes));
}

void LessonTrace::line(std::uint32_t number) {
  if (number == 0 || number == line_) return;
  line_ = number;
  write(std::string("line ") + lesson::source_file() + " " + std::to_string(number));
}

void LessonTrace::holds(const char* name, int element, Value value, Shown as) {
  std::string text = std::string("holds ") + name;
  if (element >= 0) text += "[" + std::to_string(element) + "]";
  write(text + " " + shown(value, as));
}

void LessonTrace::holds_in_block(const void* block, std::size_t element, Value value) {
  write("holds " + address(block) + "[" + std::to_string(element) + "] " +
        shown(value, Shown::address));
}

void LessonTrace::members(const void* object, std::span<const Value> values,
                          std::span<const lesson::Field> fields) {
  std::string text = "members " + address(object);
  for (std::size_t k = 0; k < values.size() && k < fields.size(); ++k)
    text += " " + (values[k].set ? number(values[k].bits, fields[k].bytes, fields[k].is_signed)
                                 : std::string("unset"));
  write(text);
}

void LessonTrace::created(bool array, std::size_t bytes, const void* block) {
  write(std::string(array ? "new[] " : "new ") + std::to_string(bytes) + " " + address(block));
}

void LessonTrace::released(bool array, const void* block) {
  write(std::string(array ? "delete[] " : "delete ") + address(block));
}

void LessonTrace::member(const lesson::MemberCall& call, const void* object,
                         std::span<const std::int64_t> arguments) {
  std::string text = std::string(lesson::class_name()) + " " + address(object) + " " + call.member;
  for (std::size_t k = 0; k < call.arguments && k < arguments.size(); ++k) {
    const auto bits = static_cast<std::uint64_t>(arguments[k]);
    switch (call.argument[k]) {
      case lesson::Argument::signed_number: text += " " + std::to_string(arguments[k]); break;
      case lesson::Argument::unsigned_number: text += " " + std::to_string(bits); break;
      case lesson::Argument::address: text += " " + hex(bits); break;
      case lesson::Argument::other: text += " ?"; break;
    }
  }
  if (call.arguments > arguments.size()) text += " ...";
  write(text);
}

void LessonTrace::member_value(const lesson::MemberCall& call, const void* object,
                               std::int64_t value) {
  write(std::string(lesson::class_name()) + " " + address(object) + " " + call.member + " = " +
        std::to_string(value));
}

void LessonTrace::mistake(const char* kind, const void* at, const std::string& more) {
  write(std::string("mistake ") + kind + " " + address(at) + (more.empty() ? "" : " " + more));
}

}  // namespace observe
