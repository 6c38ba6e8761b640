// The pixel path, in-process, with Google Benchmark: putpixel over the whole 640 x 480 screen,
// row by row, on a PC in graphics mode without a display, and drawlinia's longest line. The
// floor is a loop of single byte stores into a buffer of the screen's size, in the same order
// and colours. After each store an empty asm statement that may read any memory: the compiler
// must make every store, one at a time and in order, so no build turns the loop into memset or
// vector stores. It is built, like all of the benchmark, -O3 with link-time optimisation.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "demo.h"
#include "figures.h"
#include "measured.h"
#include "platform/graphics.h"
#include "platform/linux/terminal/fd_key_source.h"
#include "platform/pc/machine.h"

namespace bench {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr double kLinePixels = 65535.0 * 2 + 1;  // from (-32768, -32768) to (32767, 32767)

// A PC without a display, started once, its keys an endless supply of NUL bytes (each a key
// without a character), its driver file in a scratch folder of its own.
const std::filesystem::path& scratch_folder() {
  static const std::filesystem::path dir = [] {
    std::string d = (std::filesystem::temp_directory_path() / "cpoint-bench-XXXXXX").string();
    if (mkdtemp(d.data()) == nullptr) std::abort();
    std::filesystem::copy_file(CPOINT_DRIVER_FILE, std::filesystem::path(d) / "EGAVGA.BGI");
    if (chdir(d.c_str()) != 0) std::abort();
    platform::Machine::Hardware hardware;
    // Held open for the rest of the run, as the machine's keyboard is.
    static const platform::OwnedFd zero(open("/dev/zero", O_RDONLY));
    hardware.keys = std::make_unique<platform::FdKeySource>(platform::BorrowedFd(zero.get()));
    platform::Machine::install(std::make_unique<platform::Machine>(std::move(hardware)));
    return std::filesystem::path(d);
  }();
  return dir;
}

void in_graphics_mode() {
  scratch_folder();
  if (platform::Machine::current().framebuffer() != nullptr) return;
  std::int16_t driver = 0, mode = 0;
  initgraph(&driver, &mode, "");
  if (graphresult() != 0) std::abort();
}

void byte_stores(benchmark::State& state) {
  static std::uint8_t screen[kWidth * kHeight];
  for ([[maybe_unused]] auto _ : state)
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        screen[y * kWidth + x] = static_cast<std::uint8_t>(x);
        asm volatile("" : : "r"(screen) : "memory");
      }
}
BENCHMARK(byte_stores);

void putpixel_screen(benchmark::State& state) {
  in_graphics_mode();
  for ([[maybe_unused]] auto _ : state)
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) putpixel(x, y, x);
}
BENCHMARK(putpixel_screen);

// A line of 16-bit extremes, 131071 pixels, most of them off the screen, as drawlinia draws it:
// graphics started, the line, a key, graphics closed.
void drawlinia_line(benchmark::State& state) {
  scratch_folder();
  for ([[maybe_unused]] auto _ : state) drawlinia(-32768, -32768, 32767, 32767);
}
BENCHMARK(drawlinia_line);

}  // namespace

void pixel_figures(Table& table) {
  const double floor_ns = measured("byte_stores").ns / (kWidth * kHeight);
  const double put_ns = measured("putpixel_screen").ns / (kWidth * kHeight);
  const double line_ns = measured("drawlinia_line").ns / kLinePixels;
  const Figure floor{floor_ns, "ns/px", 2, "byte stores"};
  if (platform::Machine::current().framebuffer() != nullptr) closegraph();
  std::filesystem::remove_all(scratch_folder());
  // A call with its checks (is anything recorded, is graphics mode open, is the pixel on the
  // screen) beside a bare store of one cycle: the goal allows it six such cycles. (Against the
  // floor the compiler once made of this loop, 0.5 to 1.8 ns a store, the goal was 4 x; 6 x one
  // cycle is the stricter of the two.)
  table.add(Row("putpixel into the framebuffer", {put_ns, "ns/px", 2})
                .above(floor)
                .aiming("within 6 x the floor", put_ns <= 6 * floor_ns));
  table.add(
      Row("drawlinia, a line of 131071 pixels, graphics opened and closed", {line_ns, "ns/px", 2})
          .above(floor));
}

}  // namespace bench
