// One run, one table: our figures beside those of the libraries people would otherwise reach for,
// on the same work, with the floors, the ratios and the goals. Each group of figures lives in a
// file of its own, with how it is measured (figures.h). Google Benchmark's flags may be given;
// by default each in-process case runs for half a second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <exception>
#include <string>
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

}  // namespace bench

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  std::string min_time = "--benchmark_min_time=0.5";
  if (argc == 1) args.push_back(min_time.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());

  bench::Table table;
  try {
    // The programs on pseudo-terminals first, while this process has started nothing of its own.
    bench::menu_figures(table);
    bench::picture_figures(table);
    bench::window_figures(table);
    bench::web_figures(table);
    bench::run_benchmarks();
    bench::frame_figures(table);
    bench::pixel_figures(table);
    bench::watching_figures(table);
    bench::process_figures(table);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench: %s\n", e.what());
    return 2;
  }

  table.note(std::to_string(std::thread::hardware_concurrency()) +
             " processors as the machine reports them");
  return table.print() ? 0 : 1;
}
