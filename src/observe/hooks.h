// The calls the build puts into the lesson's compiled code (tools/watch_lesson), and the one
// variable they test. The lesson's source files are never changed: its compiled code, the
// compiler's own, is marked where a demonstration starts and returns, before each call a
// demonstration makes (with that call's line), around each call of a member of the watched class,
// after each write to memory, and its calls of the heap's operators go to the lesson's own heap
// (observe/heap.cpp). The table the build writes declares these again, as the marked code calls
// them, and includes this file: a call that does not match stops the build.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Non-zero while a recording listens. The marked code tests it before every call below but the
// heap's and a demonstration's start and end, so a run that records nothing pays a test a call.
extern std::int32_t cpoint_lesson_recording;

// A demonstration starts (by its number in the table), once its locals have their places; each
// local's place follows; it returns (also when an exception leaves it).
void cpoint_lesson_begin(std::uint32_t demonstration);
void cpoint_lesson_local(std::uint32_t demonstration, std::uint32_t local, const void* address);
void cpoint_lesson_end(std::uint32_t demonstration);

// Before each call a demonstration makes (a member, the heap, the PC's own, another function of
// the lesson), with its line of the lesson's source (0 where the compiler gave it none) and the
// demonstration's number; before each call of a member or of the heap in the lesson's other
// functions, with cpoint_lesson_elsewhere. While a demonstration runs, only its own calls' lines
// count: what the functions it calls do is part of its line.
constexpr std::uint32_t cpoint_lesson_elsewhere = 0xFFFFFFFF;
void cpoint_lesson_step(std::uint32_t line, std::uint32_t demonstration);

// The lesson's code wrote `bytes` bytes at `at`.
void cpoint_lesson_wrote(const void* at, std::size_t bytes);

// Around a call of a member of the watched class, by the call's number in the table; `value` is
// what a member that gives a value gave.
void cpoint_lesson_member_call(std::uint32_t call, const void* object, std::int64_t a0,
                               std::int64_t a1, std::int64_t a2, std::int64_t a3);
void cpoint_lesson_member_returned(std::uint32_t call, const void* object, std::int64_t value);

// The lesson's calls of operator new and delete, in every form.
enum : std::uint32_t { cpoint_lesson_array = 1, cpoint_lesson_nothrow = 2 };
void* cpoint_lesson_new(std::size_t bytes, std::uint32_t form);
void cpoint_lesson_delete(void* block, std::uint32_t form);

}  // extern "C"
