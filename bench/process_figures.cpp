// A whole run: the real program started without a display and ended by 6 from standard input,
// against the floor, a C++ program that only reads the driver file and exits, with the libraries
// ours loads (the C++ run-time's): what a start of ours costs beyond that one is the program's
// own. Each is started with posix_spawn, so that the harness's own pages are not copied for it,
// the two taking turns, 100 times each; the median from the spawn to the end of the wait for its
// exit, and of the differences between each start of ours and the floor's next to it. And items
// 1 to 5 then 6, by the program and by the same program built without watching the lesson,
// taking turns, with nothing recorded and recorded (each run into a new folder), 40 times each.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "figures.h"
#include "pty_session.h"

namespace bench {
namespace {

constexpr int kRuns = 100;
constexpr int kItemRuns = 40;

// One run from the spawn to the end of the wait for its exit; recorded into `record` unless it
// is empty.
double start_to_exit_ms(const std::string& program, const std::string& input,
                        const std::string& record = "") {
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
  if (!record.empty()) env.push_back("CPOINT_RECORD=" + record);
  std::vector<char*> envp;
  envp.reserve(env.size() + 1);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};

  const Clock::time_point start = Clock::now();
  pid_t pid = -1;
  if (posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, envp.data()) != 0) std::abort();
  close(in[0]);
  ssize_t n = write(in[1], input.data(), input.size());
  (void)n;
  close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(program + " did not end with status 0");
  return ms;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Items 1 to 5 then 6, by each program in turn; recorded, each run into a new folder.
std::pair<double, double> items_ms(const std::string& one, const std::string& other, bool record) {
  const std::string keys = "1x2x3x4x5x6";
  std::vector<double> ms[2];
  std::string scratch = (std::filesystem::temp_directory_path() / "cpoint-runs-XXXXXX").string();
  if (mkdtemp(scratch.data()) == nullptr) std::abort();
  for (int i = 0; i < kItemRuns; ++i) {
    for (int p = 0; p < 2; ++p) {
      const std::string folder = scratch + "/" + std::to_string(i) + "-" + std::to_string(p);
      ms[p].push_back(start_to_exit_ms(p == 0 ? one : other, keys, record ? folder : ""));
    }
  }
  std::filesystem::remove_all(scratch);
  return {median(ms[0]), median(ms[1])};
}

}  // namespace

void process_figures(Table& table) {
  std::vector<double> ours, floor, own;
  for (int i = 0; i < kRuns; ++i) {
    ours.push_back(start_to_exit_ms(CPOINT_DEMO, "6"));
    floor.push_back(start_to_exit_ms(READ_DRIVER_PEER, ""));
    own.push_back(ours.back() - floor.back());
  }
  table.add(Row("start to exit by 6, the whole process, no display", {median(ours), "ms", 2})
                .above({median(floor), "ms", 2, "a C++ program that only reads the driver"}));
  table.add(Row("start to exit by 6: the program's own part, its libraries' loading apart",
                {median(own) * 1e3, "µs", 0, "ours less the floor, start by start"}));
  for (bool record : {false, true}) {
    const auto [watched, unwatched] = items_ms(CPOINT_DEMO, CPOINT_DEMO_UNWATCHED, record);
    table.add(Row(std::string("items 1 to 5 then 6, whole process, ") +
                      (record ? "recorded" : "not recorded"),
                  {watched, "ms", 2})
                  .against({unwatched, "ms", 2, "unwatched"}));
  }
}

}  // namespace bench
