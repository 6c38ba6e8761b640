// A program on a pseudo-terminal of its own, as a terminal would run it, with the means to see
// when it has done what a key asked: its output drained and the program asleep again.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace bench {

class PtySession {
 public:
  PtySession(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const std::string& cwd, int cols, int rows);
  ~PtySession();

  // Waits until the program sleeps for input again, having woken since `switches` (its count of
  // voluntary context switches before the key), and returns what it wrote meanwhile.
  std::string settle(long switches);
  long switches() const;
  // Time the program has spent on a processor so far, from the scheduler's own count.
  long long cpu_ns() const;
  void send(const std::string& bytes);
  int wait_exit();  // exit status, or 128 + signal
  pid_t pid() const { return pid_; }

 private:
  void drain(std::string& out);

  int master_ = -1;
  pid_t pid_ = -1;
};

}  // namespace bench
