// The in-process figures, measured with Google Benchmark: every registered benchmark is run once,
// for as long as Google Benchmark's flags say, and its result kept by name.
#pragma once

#include <map>
#include <string>

namespace bench {

struct Measured {
  double ns = 0;  // real time of one iteration
  std::map<std::string, double> counters;
};

void run_benchmarks();
// The result of a benchmark run by run_benchmarks, by its name ("present_picture/sixel").
const Measured& measured(const std::string& name);

}  // namespace bench
