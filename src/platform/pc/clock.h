// The PC's clock: milliseconds of a steady clock, which no change of the date moves. Whatever
// measures time (the keyboard's pauses, the wait for the terminal's answers) takes a Clock, so
// that a test can give it its own.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

using Clock = std::function<std::int64_t()>;

// Safe in a signal handler too.
std::int64_t steady_now_ms();

}  // namespace platform
