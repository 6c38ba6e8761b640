/*
 * Hands Google Benchmark a reporter that files each result in one process-wide map, which later
 * lookups read by name; a lookup before the run throws.
 */
#include "measured.h"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <vector>

namespace bench {
namespace {

std::map<std::string, Measured>& results() {
  static std::map<std::string, Measured> by_name;
  return by_name;
}

// Keeps what each benchmark measured instead of printing it.
class Collector : public benchmark::BenchmarkReporter {
 public:
  // Returning false here would keep the benchmarks from running.
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      Measured m;
      // Nanoseconds in one of the run's units: 2.5 reported in microseconds is stored as 2500.
      const double per_unit = run.time_unit == benchmark::kMillisecond   ? 1e6
                              : run.time_unit == benchmark::kMicrosecond ? 1e3
                                                                         : 1.0;
      m.ns = run.GetAdjustedRealTime() * per_unit;
      for (const auto& [name, counter] : run.counters) m.counters[name] = counter.value;
      // A name reported again replaces its earlier entry.
      results()[run.benchmark_name()] = m;
    }
  }
};

}  // namespace

void run_benchmarks() {
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
}

// The reference points into the map, so a later run under that name changes what it shows.
const Measured& measured(const std::string& name) {
  auto it = results().find(name);
  if (it == results().end())
    throw std::runtime_error("no figure from the benchmark " + name + " (left out by a filter?)");
  return it->second;
}

}  // namespace bench
