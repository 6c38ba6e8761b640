// The long run: the program's menu, pass after pass through all five demonstrations, on a PC
// without a display. Every so many passes it notes the time a pass takes, the resident memory and
// the heap in use; at the end it says whether all three stayed level.
//   long_run [PASSES]      (default 100000)
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "demo.h"
#include "platform/pc/key_source.h"
#include "platform/pc/machine.h"
#include "support/temp_dir.h"

namespace {

struct Sample {
  long passes = 0;
  double us_per_pass = 0;
  long rss_kb = 0;
  long peak_rss_kb = 0;
  std::size_t heap_bytes = 0;
};

long status_kb(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
  return -1;
}

// Keys for the menu: an item, then a key for its picture, round and round; 6 at the end.
class Rounds : public platform::KeySource {
 public:
  Rounds(long passes, long every) : passes_(passes), every_(every) {
    samples_.reserve(
        static_cast<std::size_t>(passes / every + 2));  // its own notes must not grow the heap
  }
  Status read(Input input, int timeout_ms) override {
    if (timeout_ms >= 0) return Status::timeout;
    if (keys_ % 2 == 0) {
      long pass = keys_ / 2;
      if (pass % every_ == 0) note(pass);
      input.bytes.push_back(pass == passes_ ? '6' : static_cast<std::uint8_t>('1' + pass % 5));
    } else {
      input.bytes.push_back('x');
    }
    ++keys_;
    return Status::data;
  }
  const std::vector<Sample>& samples() const { return samples_; }

 private:
  void note(long pass) {
    auto now = std::chrono::steady_clock::now();
    Sample s;
    s.passes = pass;
    if (pass > 0)
      s.us_per_pass = std::chrono::duration<double, std::micro>(now - last_).count() /
                      static_cast<double>(pass - samples_.back().passes);
    s.rss_kb = status_kb("VmRSS:");
    s.peak_rss_kb = status_kb("VmHWM:");
    s.heap_bytes = mallinfo2().uordblks;
    samples_.push_back(s);
    last_ = now;
  }

  long passes_;
  long every_;
  long keys_ = 0;
  std::vector<Sample> samples_;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

}  // namespace

int main(int argc, char** argv) {
  const long passes = argc > 1 ? std::atol(argv[1]) : 100'000;
  const long every = std::max(1L, passes / 10);
  test::TempDir dir;
  dir.put_driver_file();
  if (chdir(dir.path().c_str()) != 0) return 2;

  auto rounds = std::make_unique<Rounds>(passes, every);
  Rounds* keys = rounds.get();
  platform::Machine::Hardware hardware;
  hardware.keys = std::move(rounds);
  platform::Machine::install(std::make_unique<platform::Machine>(std::move(hardware)));
  menu();

  const std::vector<Sample>& s = keys->samples();
  // µ is two bytes of UTF-8, and one column.
  std::printf("%10s %15s %10s %14s %12s\n", "passes", "µs per pass", "RSS KiB", "peak RSS KiB",
              "heap bytes");
  for (const Sample& x : s)
    std::printf("%10ld %14.2f %10ld %14ld %12zu\n", x.passes, x.us_per_pass, x.rss_kb,
                x.peak_rss_kb, x.heap_bytes);
  // Level, after the first tenth: the heap the same to the byte, the memory within 64 KiB, and no
  // tenth more than twice as slow as the fastest.
  const Sample& warm = s.size() > 1 ? s[1] : s.front();
  bool heap_level = true, memory_level = true;
  double fastest = 1e30, slowest = 0;
  for (std::size_t i = 1; i < s.size(); ++i) {
    heap_level = heap_level && s[i].heap_bytes == warm.heap_bytes;
    memory_level = memory_level && s[i].peak_rss_kb - warm.peak_rss_kb <= 64;
    fastest = std::min(fastest, s[i].us_per_pass);
    slowest = std::max(slowest, s[i].us_per_pass);
  }
  bool steady = slowest <= 2 * fastest;
  std::printf("heap %s, peak memory %s, time per pass %s (%.2f to %.2f µs)\n",
              heap_level ? "level" : "GREW", memory_level ? "level" : "GREW",
              steady ? "steady" : "UNSTEADY", fastest, slowest);
  return heap_level && memory_level && steady ? 0 : 1;
}
