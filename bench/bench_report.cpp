// One run, one table: our figures beside those of the libraries people would otherwise reach for,
// on the same work, with the ratios and the goals.
//
//   menu pass      the real program and an ncurses program of the same screen, each on a
//                  pseudo-terminal, one key at a time, taking turns
//   graphics frame the picture of item 3 encoded by us (sixel, kitty, blocks) and by libsixel
//   pixel path     putpixel and drawlinia against plain single-byte stores (Google Benchmark)
//   start, memory  the real program started and ended by 6, against a program that only reads
//                  the driver file, and a minimal C++ program
#include <sixel/sixel.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "demo.h"
#include "platform/block_presenter.h"
#include "platform/graphics.h"
#include "platform/key_source.h"
#include "platform/kitty_presenter.h"
#include "platform/machine.h"
#include "platform/png_encoder.h"
#include "platform/sixel_presenter.h"
#include "pty_session.h"
#include "support/pictures.h"

extern "C" const char* curses_version();  // from ncurses, whose header would redefine getch

namespace {

using Clock = std::chrono::steady_clock;

struct Row {
  std::string what, ours, peer, ratio, goal;
  bool met = true;
};
std::vector<Row> g_rows;

std::string fixed(double v, int decimals = 1) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
  return buffer;
}

void add(const std::string& what, double ours, double peer, const std::string& unit,
         const std::string& goal, bool met, int decimals = 1) {
  g_rows.push_back({what, fixed(ours, decimals) + " " + unit,
                    peer < 0 ? "" : fixed(peer, decimals) + " " + unit,
                    peer <= 0 ? "" : fixed(ours / peer, 2), goal, met});
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// ---- menu pass -----------------------------------------------------------------------------

struct PassFigures {
  std::size_t first_screen_bytes = 0;
  std::vector<double> latency_us;
  std::size_t most_bytes_in_a_pass = 0;
  long long cpu_ns = 0;  // over the measured passes
  int passes = 0;
};

void menu_pass() {
  const std::vector<std::string> env = {"TERM=xterm-256color", "LANG=C.UTF-8",
                                        "PATH=/usr/bin:/bin"};
  bench::PtySession ours({CPOINT_DEMO}, env, CPOINT_BUILD_DIR, 80, 25);
  bench::PtySession peer({NCURSES_PEER}, env, CPOINT_BUILD_DIR, 80, 25);
  PassFigures figures[2];
  bench::PtySession* sessions[2] = {&ours, &peer};
  // The first screen: everything written before the first wait for a key.
  for (int k = 0; k < 2; ++k) {
    std::string first = sessions[k]->settle(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    first += sessions[k]->settle(0);
    figures[k].first_screen_bytes = first.size();
  }
  for (int pass = 0; pass < 1000; ++pass) {
    for (int k = 0; k < 2; ++k) {
      const bool measured = pass >= 50;  // the first few warm the caches
      long switches = sessions[k]->switches();
      long long cpu = sessions[k]->cpu_ns();
      auto start = Clock::now();
      sessions[k]->send("a");  // a key the menu only redraws for
      std::string out = sessions[k]->settle(switches);
      double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
      figures[k].most_bytes_in_a_pass = std::max(figures[k].most_bytes_in_a_pass, out.size());
      if (!measured) continue;
      figures[k].latency_us.push_back(us);
      figures[k].cpu_ns += sessions[k]->cpu_ns() - cpu;
      ++figures[k].passes;
    }
  }
  ours.send("6");
  peer.send("6");
  ours.wait_exit();
  peer.wait_exit();

  const PassFigures& o = figures[0];
  const PassFigures& p = figures[1];
  add("menu: first screen", static_cast<double>(o.first_screen_bytes),
      static_cast<double>(p.first_screen_bytes), "B", "<= ncurses",
      o.first_screen_bytes <= p.first_screen_bytes, 0);
  add("menu: pass leaving the screen as it was, most", static_cast<double>(o.most_bytes_in_a_pass),
      static_cast<double>(p.most_bytes_in_a_pass), "B", "a cursor move at most (<= 10 B)",
      o.most_bytes_in_a_pass <= 10, 0);
  double ol = median(o.latency_us), pl = median(p.latency_us);
  add("menu: key to redrawn screen, median", ol, pl, "us", "<= ncurses", ol <= pl);
  double oc = static_cast<double>(o.cpu_ns) / o.passes / 1e3;
  double pc = static_cast<double>(p.cpu_ns) / p.passes / 1e3;
  add("menu: processor time of a pass", oc, pc, "us", "reported", true);
}

// ---- graphics frames and the pixel path (Google Benchmark) -----------------------------------

struct Measured {
  double ns = 0;  // per iteration
  std::map<std::string, double> counters;
};
std::map<std::string, Measured> g_measured;

class Collector : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      Measured m;
      m.ns = run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMicrosecond   ? 1e3
                                          : run.time_unit == benchmark::kMillisecond ? 1e6
                                                                                     : 1.0);
      for (const auto& [name, counter] : run.counters) m.counters[name] = counter.value;
      g_measured[run.benchmark_name()] = m;
    }
  }
};

int write_counted(char*, int size, void* priv) {
  *static_cast<std::size_t*>(priv) += static_cast<std::size_t>(size);
  return 0;
}

// libsixel's encoding of the same sixteen-colour picture, from the same palette indices.
std::size_t libsixel_encode(const platform::IndexImage& image, const platform::Palette& colors,
                            int policy) {
  std::size_t bytes = 0;
  sixel_output_t* output = nullptr;
  sixel_dither_t* dither = nullptr;
  sixel_output_new(&output, write_counted, &bytes, nullptr);
  sixel_output_set_encode_policy(output, policy);
  sixel_dither_new(&dither, 16, nullptr);
  unsigned char palette[16 * 3];
  for (int i = 0; i < 16; ++i) {
    palette[3 * i] = colors[static_cast<std::size_t>(i)].r;
    palette[3 * i + 1] = colors[static_cast<std::size_t>(i)].g;
    palette[3 * i + 2] = colors[static_cast<std::size_t>(i)].b;
  }
  sixel_dither_set_palette(dither, palette);
  sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
  std::vector<unsigned char> pixels(image.pixels.begin(), image.pixels.end());
  sixel_encode(pixels.data(), image.width, image.height, 8, dither, output);
  sixel_dither_unref(dither);
  sixel_output_unref(output);
  return bytes;
}

platform::IndexImage at_its_own_size(const platform::Framebuffer& fb) {
  return platform::IndexImage{
      fb.width(), fb.height(),
      std::vector<std::uint8_t>(fb.pixels(),
                                fb.pixels() + static_cast<std::size_t>(fb.width()) *
                                                  static_cast<std::size_t>(fb.height()))};
}

class AlwaysAKey : public platform::KeySource {
 public:
  Status read(std::vector<std::uint8_t>& out, int timeout_ms) override {
    if (timeout_ms >= 0) return Status::timeout;
    out.push_back('x');
    return Status::data;
  }
};

void register_benchmarks() {
  static const platform::Framebuffer fb = test::item_three_picture();
  static const platform::IndexImage image = at_its_own_size(fb);
  static const platform::Palette colors = fb.shown_colors();

  benchmark::RegisterBenchmark("sixel/ours", [](benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
      std::string s;
      platform::encode_sixel(image.view(), colors, s);
      bytes = s.size();
      benchmark::DoNotOptimize(s.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
  });
  benchmark::RegisterBenchmark("sixel/libsixel", [](benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) bytes = libsixel_encode(image, colors, SIXEL_ENCODEPOLICY_AUTO);
    state.counters["bytes"] = static_cast<double>(bytes);
  });
  benchmark::RegisterBenchmark("kitty/ours", [](benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
      std::string s;
      platform::encode_kitty(platform::encode_png(image.view(), colors), {}, s);
      bytes = s.size();
      benchmark::DoNotOptimize(s.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
  });
  benchmark::RegisterBenchmark("blocks/ours", [](benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
      platform::BlockPresenter presenter(platform::TerminalTraits{platform::ColorMode::truecolor});
      std::string out;
      presenter.present(fb, platform::TerminalSize{80, 25}, {}, out);
      bytes = out.size();
      benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
  });
  // The floor: one byte stored at a time into a buffer the size of the VGA screen.
  benchmark::RegisterBenchmark("pixels/floor", [](benchmark::State& state) {
    static std::uint8_t screen[640 * 480];
    volatile std::uint8_t* out = screen;
    for (auto _ : state)
      for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) out[y * 640 + x] = static_cast<std::uint8_t>(x);
    state.counters["pixels"] = 640 * 480;
  });
  benchmark::RegisterBenchmark("pixels/putpixel", [](benchmark::State& state) {
    for (auto _ : state)
      for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) putpixel(x, y, x);
    state.counters["pixels"] = 640 * 480;
  });
  // A line of 16-bit extremes: 131071 pixels, most of them off the screen.
  benchmark::RegisterBenchmark("pixels/drawlinia", [](benchmark::State& state) {
    for (auto _ : state) drawlinia(-32768, -32768, 32767, 32767);
    state.counters["pixels"] = 65535.0 * 2 + 1;
  });
}

void frames_and_pixels() {
  // A PC of its own for the library calls: no display, a key always at hand, the driver file in
  // a scratch folder.
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "cpoint-bench";
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(CPOINT_DRIVER_FILE, dir / "EGAVGA.BGI",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::current_path(dir);
  platform::Machine::Hardware hardware;
  hardware.keys = std::make_unique<AlwaysAKey>();
  platform::Machine::install(std::make_unique<platform::Machine>(std::move(hardware)));
  std::int16_t driver = 0, mode = 0;
  initgraph(&driver, &mode, "");

  register_benchmarks();
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  closegraph();

  const Measured& ours = g_measured["sixel/ours"];
  const Measured& lib = g_measured["sixel/libsixel"];
  static const platform::Framebuffer fb = test::item_three_picture();
  platform::IndexImage image = at_its_own_size(fb);
  double smallest_lib =
      static_cast<double>(libsixel_encode(image, fb.shown_colors(), SIXEL_ENCODEPOLICY_SIZE));
  add("sixel frame of item 3, size", ours.counters.at("bytes"), smallest_lib, "B",
      "<= libsixel (its smallest)", ours.counters.at("bytes") <= smallest_lib, 0);
  add("sixel frame of item 3, encoding", ours.ns / 1e3, lib.ns / 1e3, "us", "< libsixel",
      ours.ns < lib.ns);
  add("kitty frame of item 3, size (PNG)", g_measured["kitty/ours"].counters.at("bytes"), -1, "B",
      "reported", true, 0);
  add("kitty frame of item 3, encoding", g_measured["kitty/ours"].ns / 1e3, -1, "us", "reported",
      true);
  add("block frame of item 3 on 80 x 25, size", g_measured["blocks/ours"].counters.at("bytes"), -1,
      "B", "reported", true, 0);
  const double floor_ns = g_measured["pixels/floor"].ns / (640 * 480);
  const double put_ns = g_measured["pixels/putpixel"].ns / (640 * 480);
  const double line_ns = g_measured["pixels/drawlinia"].ns / (65535.0 * 2 + 1);
  g_rows.push_back({"putpixel into the framebuffer", fixed(put_ns, 2) + " ns/px",
                    fixed(floor_ns, 2) + " ns/px (byte stores)", fixed(put_ns / floor_ns, 2),
                    "within 4 x the floor", put_ns <= 4 * floor_ns});
  g_rows.push_back({"drawlinia, a line of 131071 pixels", fixed(line_ns, 2) + " ns/px",
                    fixed(floor_ns, 2) + " ns/px (byte stores)", fixed(line_ns / floor_ns, 2),
                    "reported", true});
}

// ---- start and memory ----------------------------------------------------------------------

struct RunFigures {
  double ms = 0;
  long max_rss_kb = 0;
};

RunFigures run_many(const std::vector<std::string>& argv, const std::string& input, int times) {
  std::vector<double> ms;
  long rss = 0;
  for (int i = 0; i < times; ++i) {
    int in[2];
    if (pipe(in) != 0) std::abort();
    auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
      dup2(in[0], 0);
      close(in[0]);
      close(in[1]);
      setsid();  // no controlling terminal: the program runs without a display
      if (chdir(CPOINT_BUILD_DIR) != 0) _exit(126);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      char* env[] = {const_cast<char*>("CPOINT_DISPLAY=none"), nullptr};
      execve(args[0], args.data(), env);
      _exit(127);
    }
    close(in[0]);
    ssize_t n = write(in[1], input.data(), input.size());
    (void)n;
    close(in[1]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    rss = std::max(rss, usage.ru_maxrss);
  }
  return {median(ms), rss};
}

void start_and_memory() {
  RunFigures ours = run_many({CPOINT_DEMO}, "6", 40);
  RunFigures open_only = run_many({OPEN_DRIVER_PEER}, "", 40);
  RunFigures minimal = run_many({MINIMAL_PEER}, "", 40);
  add("start to exit by 6, whole process", ours.ms, open_only.ms, "ms",
      "reported (peer: only reads the driver file)", true, 2);
  add("peak resident memory", static_cast<double>(ours.max_rss_kb),
      static_cast<double>(minimal.max_rss_kb), "KiB", "reported (peer: a minimal C++ program)",
      true, 0);
}

}  // namespace

int main(int argc, char** argv) {
  // Google Benchmark's own flags may be given; by default each case runs for half a second.
  std::vector<char*> args(argv, argv + argc);
  std::string min_time = "--benchmark_min_time=0.5";
  if (argc == 1) args.push_back(min_time.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());

  menu_pass();
  frames_and_pixels();
  start_and_memory();

  std::size_t widths[5] = {0, 0, 0, 0, 0};
  const Row header{"", "ours", "peer", "ratio", "goal"};
  auto cells = [](const Row& r) {
    return std::vector<std::string>{r.what, r.ours, r.peer, r.ratio, r.goal};
  };
  for (const Row& r : g_rows) {
    auto c = cells(r);
    for (int i = 0; i < 5; ++i)
      widths[i] = std::max(widths[i], c[static_cast<std::size_t>(i)].size());
  }
  auto print = [&](const Row& r, const char* mark) {
    auto c = cells(r);
    std::printf("|");
    for (int i = 0; i < 5; ++i)
      std::printf(" %-*s |", static_cast<int>(widths[i]), c[static_cast<std::size_t>(i)].c_str());
    std::printf(" %-3s |\n", mark);
  };
  for (int i = 0; i < 5; ++i)
    widths[i] = std::max(widths[i], cells(header)[static_cast<std::size_t>(i)].size());
  print(header, "met");
  std::printf("|");
  for (int i = 0; i < 5; ++i) std::printf("%s|", std::string(widths[i] + 2, '-').c_str());
  std::printf("-----|\n");
  bool all = true;
  for (const Row& r : g_rows) {
    print(r, r.met ? "yes" : "NO");
    all = all && r.met;
  }
  std::printf("\n%u cores; peers: %s, libsixel %s\n", std::thread::hardware_concurrency(),
              curses_version(), LIBSIXEL_VERSION);
  return all ? 0 : 1;
}
