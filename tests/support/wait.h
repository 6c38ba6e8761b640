// Waiting in a test for something a program does: on what can be seen of it, polled, never on a
// fixed sleep.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace test {

// Asks `done` every `every_ms` until it holds; false if it still does not after `timeout_ms`.
inline bool wait_until(const std::function<bool()>& done, int timeout_ms = 15'000,
                       int every_ms = 10) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(every_ms));
  }
  return true;
}

}  // namespace test
