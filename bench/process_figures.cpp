// A whole run: the real program started without a display and ended by 6 from standard input,
// against a program that only opens the driver file, reads it and exits. Each is started with
// posix_spawn, so that the harness's own pages are not copied for it, 40 times; the median from
// the spawn to the end of the wait for its exit.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "figures.h"
#include "pty_session.h"

namespace bench {
namespace {

constexpr int kRuns = 40;

double start_to_exit_ms(const std::string& program, const std::string& input) {
  std::vector<double> ms;
  for (int i = 0; i < kRuns; ++i) {
    int in[2];
    if (pipe2(in, O_CLOEXEC) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, CPOINT_BUILD_DIR);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);  // no terminal: no display
    std::vector<std::string> env = program_environment({"CPOINT_DISPLAY=none"});
    std::vector<char*> envp;
    envp.reserve(env.size() + 1);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};

    const Clock::time_point start = Clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, envp.data()) != 0)
      std::abort();
    close(in[0]);
    ssize_t n = write(in[1], input.data(), input.size());
    (void)n;
    close(in[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

}  // namespace

void process_figures(Table& table) {
  table.add(
      Row("start to exit by 6, the whole process, no display",
          {start_to_exit_ms(CPOINT_DEMO, "6"), "ms", 2})
          .against({start_to_exit_ms(OPEN_DRIVER_PEER, ""), "ms", 2, "only reads the driver"}));
}

}  // namespace bench
