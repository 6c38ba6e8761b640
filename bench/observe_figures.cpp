// What watching the lesson costs, in-process, with Google Benchmark: a thousand calls of a
// member (setxy) and a thousand points made on the heap and given back (new, the constructor,
// delete: three watched calls each), the same code built as the program was before it was
// watched (its members inlined), unwatched with every member a real call, and watched, on a PC
// without a display that records nothing and on one that records into a folder of its own. The
// watched loops are demonstrations: recorded, each call also reads their locals (the counter
// changes every call) and the point's members after it.
#include <fcntl.h>
#include <stdlib.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/lesson_calls.h"
#include "cpoint.h"
#include "figures.h"
#include "measured.h"
#include "platform/linux/terminal/fd_key_source.h"
#include "platform/pc/machine.h"

namespace bench {
namespace {

constexpr int kCalls = 1000;
// Recorded, a run of kCalls writes some 30 to 150 kilobytes: the runs are counted, not timed,
// to keep the trace a few megabytes.
constexpr int kRecordedRuns = 50;

// A PC without a display, its keys an endless supply of NUL bytes, recording into `folder`
// unless it is empty. Each benchmark puts one in place, and a PC that records nothing back.
void put_pc(const std::string& folder = "") {
  static const platform::OwnedFd zero(open("/dev/zero", O_RDONLY | O_CLOEXEC));
  platform::Machine::Hardware hardware;
  hardware.keys = std::make_unique<platform::FdKeySource>(platform::BorrowedFd(zero.get()));
  if (!folder.empty()) {
    std::string error;
    hardware.recorder = platform::Recorder::open(folder + "/rec", error);
    if (!hardware.recorder) std::abort();
  }
  platform::Machine::install(std::make_unique<platform::Machine>(std::move(hardware)));
}

// A scratch folder for one benchmark's recording, removed with it.
class Recording {
 public:
  Recording() : path_((std::filesystem::temp_directory_path() / "cpoint-watch-XXXXXX").string()) {
    if (mkdtemp(path_.data()) == nullptr) std::abort();
    put_pc(path_);
  }
  ~Recording() {
    put_pc();
    std::filesystem::remove_all(path_);
  }

 private:
  std::string path_;
};

template <void (*calls)(cpoint&, int)>
void setxy(benchmark::State& state) {
  put_pc();
  cpoint point;
  for ([[maybe_unused]] auto _ : state) {
    calls(point, kCalls);
    benchmark::DoNotOptimize(point);
  }
}

template <void (*points)(int)>
void heap(benchmark::State& state) {
  put_pc();
  for ([[maybe_unused]] auto _ : state) points(kCalls);
}

void setxy_recorded(benchmark::State& state) {
  Recording recording;
  cpoint point;
  for ([[maybe_unused]] auto _ : state) {
    watched::setxy_calls(point, kCalls);
    benchmark::DoNotOptimize(point);
  }
}

void heap_recorded(benchmark::State& state) {
  Recording recording;
  for ([[maybe_unused]] auto _ : state) watched::heap_points(kCalls);
}

BENCHMARK(setxy<inlined::setxy_calls>)->Name("watching/setxy/inlined");
BENCHMARK(setxy<called::setxy_calls>)->Name("watching/setxy/called");
BENCHMARK(setxy<watched::setxy_calls>)->Name("watching/setxy/watched");
BENCHMARK(setxy_recorded)->Name("watching/setxy/recorded")->Iterations(kRecordedRuns);
BENCHMARK(heap<inlined::heap_points>)->Name("watching/heap/inlined");
BENCHMARK(heap<called::heap_points>)->Name("watching/heap/called");
BENCHMARK(heap<watched::heap_points>)->Name("watching/heap/watched");
BENCHMARK(heap_recorded)->Name("watching/heap/recorded")->Iterations(kRecordedRuns);

double per_call_ns(const std::string& name) {
  // Google Benchmark names a benchmark of counted runs with their count.
  const std::string counted =
      name.ends_with("/recorded") ? "/iterations:" + std::to_string(kRecordedRuns) : "";
  return measured("watching/" + name + counted).ns / kCalls;
}

}  // namespace

void watching_figures(Table& table) {
  // Nothing recorded, a watched call of a member is the real call and the tests of the marks
  // around it (a load and a branch each): 2 ns. A heap point goes through the lesson's own heap,
  // which keeps every block it made in a table and holds a deleted block back until its
  // demonstration ends, so that no mistake of the lesson's reaches the real heap; the real heap
  // then serves each new from its free lists, not with the block just given back: 15 ns.
  struct Work {
    const char* name;
    const char* what;
    const char* unit;
    int allowed_ns;
  } works[] = {{"setxy", "a call of setxy", "ns/call", 2},
               {"heap", "a heap point (new, cpoint, delete)", "ns/point", 15}};
  for (const Work& w : works) {
    const std::string name = w.name;
    const double inlined = per_call_ns(name + "/inlined"), called = per_call_ns(name + "/called");
    const double watched = per_call_ns(name + "/watched");
    const double recorded = per_call_ns(name + "/recorded");
    const Figure real_calls{called, w.unit, 2, "unwatched"};
    table.add(Row(std::string("watching: ") + w.what + ", not recorded", {watched, w.unit, 2})
                  .against(real_calls)
                  .aiming("<= unwatched + " + std::to_string(w.allowed_ns) + " ns",
                          watched <= called + w.allowed_ns));
    table.add(Row(std::string("watching: ") + w.what + ", recorded", {recorded, w.unit, 1})
                  .against(real_calls));
    table.add(Row(std::string("watching: ") + w.what + ", before: inlined", {inlined, w.unit, 2}));
  }
}

}  // namespace bench
