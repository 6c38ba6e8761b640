// One run, one table: our figures beside those of the libraries people would otherwise reach for,
// on the same work, with the floors, the ratios and the goals. Each group of figures lives in a
// file of its own, with how it is measured (figures.h). Google Benchmark's flags may be given;
// by default each in-process case runs for half a second.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "figures.h"
#include "measured.h"

namespace bench {

std::vector<std::string> program_environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env = {"TERM=xterm-256color", "LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

namespace {

// A program just built is still dirty in the page cache, and the pages of it that a process maps
// count as that process's own written memory until they are written back to the disk: every
// program the benchmark measures is written back first.
void write_back_the_programs() {
  for (const char* path : {CPOINT_DEMO, CPOINT_DEMO_UNWATCHED, NCURSES_PEER, READ_DRIVER_PEER,
                           MINIMAL_PEER, READ_KEYS_FLOOR, SDL_WINDOW_FLOOR}) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0 || fsync(fd) != 0) std::fprintf(stderr, "bench: %s not written back\n", path);
    if (fd >= 0) close(fd);
  }
}

}  // namespace

}  // namespace bench

int main(int argc, char** argv) {
  // --only=GROUP,... runs those groups of rows alone (menu, pictures, window, web, frames, pixels,
  // watching, process); the other flags are Google Benchmark's.
  std::vector<char*> args;
  std::string only;
  for (int i = 0; i < argc; ++i) {
    if (std::string_view(argv[i]).starts_with("--only=")) {
      only = "," + std::string(argv[i] + 7) + ",";
      continue;
    }
    args.push_back(argv[i]);
  }
  std::string min_time = "--benchmark_min_time=0.5";
  if (args.size() == 1) args.push_back(min_time.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  auto wanted = [&only](const char* group) {
    return only.empty() || only.find("," + std::string(group) + ",") != std::string::npos;
  };

  bench::Table table;
  bench::write_back_the_programs();
  try {
    // The programs on pseudo-terminals first, while this process has started nothing of its own.
    if (wanted("menu")) bench::menu_figures(table);
    if (wanted("pictures")) bench::picture_figures(table);
    if (wanted("window")) bench::window_figures(table);
    if (wanted("web")) bench::web_figures(table);
    if (wanted("frames") || wanted("pixels") || wanted("watching")) bench::run_benchmarks();
    if (wanted("frames")) bench::frame_figures(table);
    if (wanted("pixels")) bench::pixel_figures(table);
    if (wanted("watching")) bench::watching_figures(table);
    if (wanted("process")) bench::process_figures(table);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench: %s\n", e.what());
    return 2;
  }

  table.note(std::to_string(std::thread::hardware_concurrency()) +
             " processors as the machine reports them");
  return table.print() ? 0 : 1;
}
