// A program on a pseudo-terminal of its own, as a terminal would run it, with the means to see
// when it has done what a key asked: its output read and the program asleep again.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

class PtySession {
 public:
  // The terminal's size in cells and, if it tells the program, in pixels.
  struct Size {
    int cols = 80;
    int rows = 25;
    int width_px = 0;
    int height_px = 0;
  };

  PtySession(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const std::string& cwd, Size size);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Waits until the program sleeps for input again, having woken since `switches` (its count of
  // voluntary context switches before the key), and returns what it wrote meanwhile.
  std::string settle(long switches);
  // Reads until nothing more has come for `quiet_ms`; `last_byte_at` is when the last read that
  // brought anything returned.
  std::string read_until_quiet(int quiet_ms, Clock::time_point* last_byte_at = nullptr);
  // Reads exactly `bytes` bytes, or fewer if none come for `timeout_ms`; `last_byte_at` is when
  // the read that brought the last of them returned.
  std::string read_exactly(std::size_t bytes, int timeout_ms, Clock::time_point* last_byte_at);

  long switches() const;
  // Time the program has spent on a processor so far, from the scheduler's own count.
  long long cpu_ns() const;
  // The program's own peak resident memory so far (VmHWM): the pages of this process since it
  // was started, not those of the harness it was forked from.
  long peak_resident_kib() const;
  // Its memory now, without the pages it shares: what it alone has written to (private dirty),
  // and its proportional share of everything it maps (PSS).
  struct OwnMemory {
    long private_dirty_kib = 0;
    long proportional_kib = 0;
  };
  OwnMemory own_memory() const;

  void send(const std::string& bytes);
  int wait_exit();  // exit status, or 128 + signal

 private:
  void drain(std::string& out);

  int master_ = -1;
  pid_t pid_ = -1;
};

}  // namespace bench
