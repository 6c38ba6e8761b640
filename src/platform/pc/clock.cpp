/*
 * Reads the monotonic clock as whole milliseconds, cutting off any fraction of one.
 */
#include "platform/pc/clock.h"

#include <time.h>

namespace platform {

std::int64_t steady_now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

}  // namespace platform
