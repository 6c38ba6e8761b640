// The lesson's line for a call, from the address the call returns to and the line table the build
// read from the lesson's object. The address is the running program's own: wherever the loader
// put the program, each section of the lesson's code starts at a known distance before a function
// of the lesson that lies in it.
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "observe/lesson.h"
#include "observe/observe.h"

namespace observe {
namespace {

int line_of(CallSite site) {
  // One byte back: inside the call instruction, not on what follows it, which may be the next
  // line's.
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(site) - 1;
  for (const lesson::Code& code : lesson::code()) {
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(code.anchor) - code.anchor_offset;
    if (at < start || at - start >= code.size) continue;
    const auto offset = static_cast<std::uint32_t>(at - start);
    auto row = std::upper_bound(code.rows.begin(), code.rows.end(), offset,
                                [](std::uint32_t o, const lesson::Row& r) { return o < r.offset; });
    return row == code.rows.begin() ? 0 : static_cast<int>(std::prev(row)->line);
  }
  return 0;  // a caller outside the lesson's code
}

}  // namespace

void write_line(platform::Recorder& recording, CallSite site) {
  if (int line = line_of(site); line != 0) recording.source_line(lesson::source_file(), line);
}

}  // namespace observe
