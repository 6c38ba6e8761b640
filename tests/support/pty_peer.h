// The far end of a pseudo-terminal, for tests of what the display writes: everything written to
// the near end is collected, as a terminal would receive it.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test {

class PtyPeer {
 public:
  PtyPeer(int cols, int rows);
  ~PtyPeer();
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  // The near end, for the program: the caller owns it.
  int take_near_end();
  // Runs a program with the near end as its controlling terminal, in a session of its own, with
  // exactly this environment; returns its process id.
  pid_t start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
              const std::string& cwd);
  // Types bytes at the terminal.
  void type(const std::string& bytes);
  // Everything received so far, once nothing more has come for `quiet_ms`.
  std::string received(int quiet_ms = 20);
  // Waits until what has come after the first `from` bytes holds `text`; false after timeout_ms.
  bool wait_for(const std::string& text, std::size_t from = 0, int timeout_ms = 10'000);

 private:
  void run();

  int far_ = -1;
  int near_ = -1;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string received_;
  std::thread thread_;
};

}  // namespace test
