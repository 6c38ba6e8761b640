// The lesson's lines of the trace: what the lesson does with its objects and where each lives, as
// the observation sees it, written into the PC's recording among the PC's own lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "observe/lesson.h"
#include "platform/pc/recorder.h"

namespace observe {

// A value the lesson's storage holds, or none: nothing has written it since its storage began.
struct Value {
  bool set = false;
  std::uint64_t bits = 0;
};

// How a value is written: a number (signed or not) or an address.
enum class Shown : std::uint8_t { signed_number, unsigned_number, address };

class LessonTrace {
 public:
  explicit LessonTrace(platform::Recorder& recorder) : recorder_(recorder) {}

  platform::Recorder& recorder() { return recorder_; }

  // "unwatched CAUSE": the program was built without the watching.
  void unwatched(const char* cause);
  // "begin NAME" and "end NAME": where a demonstration starts and ends. A demonstration's first
  // event always has its line after "begin": its part of the trace can be read alone.
  void begin(const char* demonstration);
  void end(const char* demonstration);
  // "variable NAME TYPE ADDRESS BYTES": a local of the demonstration that began, as declared.
  void variable(const lesson::Local& local, const void* address);
  // "line FILE N": the line of the lesson's source that makes the events after it, written only
  // when it is not the line written last.
  void line(std::uint32_t number);
  // "holds NAME VALUE": what a number or a pointer in the function's storage holds now (NAME, or
  // NAME[K] for an element of a local array); "unset" for what nothing has written.
  void holds(const char* name, int element, Value value, Shown shown);
  // "holds 0xBLOCK[K] VALUE": an element of an array of pointers on the heap.
  void holds_in_block(const void* block, std::size_t element, Value value);
  // "members ADDRESS X Y COLOR": an object's data members in the order its class declares them.
  void members(const void* object, std::span<const Value> values,
               std::span<const lesson::Field> fields);
  // "new BYTES ADDRESS" (or "new[]"): a creation on the heap, 0x0 when it failed.
  void created(bool array, std::size_t bytes, const void* block);
  // "delete ADDRESS" (or "delete[]"): a release, written while the address is still the block's.
  void released(bool array, const void* block);
  // "CLASS ADDRESS MEMBER ARGS...": a member called on the object (the class's name as MEMBER
  // for a constructor); "CLASS ADDRESS MEMBER = VALUE" for a member that gave a value.
  void member(const lesson::MemberCall& call, const void* object,
              std::span<const std::int64_t> arguments);
  void member_value(const lesson::MemberCall& call, const void* object, std::int64_t value);
  // "mistake KIND ADDRESS [MORE]": a mistake of the lesson's, as it happens.
  void mistake(const char* kind, const void* address, const char* more = nullptr);

 private:
  platform::Recorder& recorder_;
  std::uint32_t line_ = 0;  // written last; none at the start and after "begin"
};

}  // namespace observe
