// A terminal that is only a pseudo-terminal, with the test at its far end: it sees every byte
// the program writes, types what it likes, and can stop taking output altogether, as a stalled
// link, a frozen emulator or a held scroll does. Without a program, the test drives the near end
// itself, in its own process.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace test {

struct PtyOptions {
  std::vector<std::string> argv;           // empty: no program is started
  std::map<std::string, std::string> env;  // added to the test's own environment
  std::string cwd;
  unsigned short cols = 80;
  unsigned short rows = 25;
  unsigned short width_px = 0;  // what the kernel reports of the pixels; 0: nothing
  unsigned short height_px = 0;
  // A small job-control shell between the test and the program, so that a stop really stops
  // it. Without one the program leads a session of its own, where the kernel discards stops.
  bool job_control = false;
};

class PtyPeer {
 public:
  explicit PtyPeer(const PtyOptions& options);
  ~PtyPeer();
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  pid_t pid() const { return program_; }
  // A descriptor of the near end, for a test that writes to the terminal itself: the caller
  // owns it.
  int open_near_end() const;
  void type(std::string_view bytes);
  // The terminal stops taking output (XOFF): whatever the program writes now waits, and the
  // program with it.
  void hold_output();
  void release_output();

  // Everything the program has written so far.
  std::string output() const;
  // The same, once all of it has arrived: the test writes a mark to the terminal after the last
  // write and waits for the mark to come through. For when nothing writes any more (the program
  // has ended or stopped, or the test's own writes are done) and the output is not held; throws
  // when the mark does not come.
  std::string settled_output();
  // Waits until the output holds `text` after its first `from` bytes.
  bool wait_for_output(std::string_view text, std::size_t from = 0, int timeout_ms = 10'000);
  // Waits until the program sits in a write to the terminal that cannot go on.
  bool wait_blocked_writing(int timeout_ms = 10'000) const;
  // Waits until the program's state is `state` (as in /proc: 'T' stopped, 'S' asleep).
  bool wait_state(char state, int timeout_ms = 10'000) const;
  // The exit status once the program has ended (128 + n after signal n); none without one.
  std::optional<int> wait_exit(int timeout_ms = 10'000);
  // `stty -a` of the terminal, as it is now, and as it was before the program started.
  std::string modes() const;
  const std::string& modes_at_start() const { return modes_at_start_; }

 private:
  // Starts the program on the near end, as its controlling terminal.
  void start(const PtyOptions& options);
  void read_output();

  int master_ = -1;
  int slave_ = -1;  // kept open, so that the terminal outlives the program
  std::string slave_path_;
  std::string modes_at_start_;
  pid_t program_ = -1;
  pid_t waited_ = -1;  // the process whose end tells the program's status
  std::optional<int> status_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string output_;
  bool stopping_ = false;
  std::thread reader_;
};

}  // namespace test
