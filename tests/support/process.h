// Running the real binaries from a test: input given, output and exit status taken.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace test {

struct ProcessOptions {
  std::vector<std::string> argv;
  // Added to (or replacing) the test's own environment, which reaches the program without DISPLAY
  // and WAYLAND_DISPLAY unless they are given here.
  std::map<std::string, std::string> env;
  std::vector<std::string> unset_env;
  std::string cwd;
  std::string input;        // standard input, closed after it
  bool detach = true;       // a new session: no controlling terminal, so no /dev/tty
  int timeout_ms = 60'000;  // killed after this long
};

struct ProcessResult {
  int exit_code = -1;  // when it exited
  int signal = 0;      // when a signal ended it
  bool timed_out = false;
  std::string out;
  std::string err;
  double cpu_seconds = 0;  // user and system time of the child
};

ProcessResult run_process(const ProcessOptions& options);

// A program for a child process to become. Its arguments and environment are made before fork,
// so that between fork and exec the child calls only async-signal-safe functions. Every launcher
// of the tests starts its programs through it.
class ChildProgram {
 public:
  // argv[0] a full path. The environment is the test's own without `unset_env`, with `env` added
  // or replacing.
  explicit ChildProgram(std::vector<std::string> argv,
                        const std::map<std::string, std::string>& env = {},
                        const std::vector<std::string>& unset_env = {});
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  // In the child, once its descriptors are in place: every signal to its default action and none
  // blocked, as a shell would start it, then the program; status 127 if it cannot be run.
  [[noreturn]] void exec() const;

 private:
  std::vector<std::string> argv_;
  std::vector<std::string> env_;
  std::vector<char*> argv_pointers_;
  std::vector<char*> env_pointers_;
};

// The path of a program the build made.
std::string built_program(const std::string& name);

}  // namespace test
