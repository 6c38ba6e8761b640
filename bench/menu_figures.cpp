// The menu pass: the real program and an ncurses program of the same eight rows, each on a
// pseudo-terminal of 80 x 25, one key at a time, taking turns with a program that reads a key and
// does nothing (the floor), so that all three meet the same machine. A pass is timed from the key
// written until the program is asleep again with all it wrote read; its processor time is the
// scheduler's count for the program over the pass. Five runs, each with the programs started
// anew: a run's median moves by more than the two programs differ, so the spread is shown too.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "figures.h"
#include "menu_rows.h"
#include "pty_session.h"

extern "C" const char* curses_version();  // from ncurses, whose header would redefine getch

namespace bench {
namespace {

// The shortest cursor position: ESC [ row ; col H with the parameters that are 1 left out.
std::string cursor_to(int row, int col) {
  std::string s = "\x1b[";
  if (row > 1) s += std::to_string(row);
  if (col > 1) s += ";" + std::to_string(col);
  return s + "H";
}

// The fewest bytes that draw the eight rows on a screen cleared to black: one colour set (light
// grey on black, the 16-colour form), one erase, for each row a cursor move to its first
// character and its text up to the last one (each gap inside as blanks or a cursor move right,
// whichever is shorter), and the move to where the cursor is left, row 9.
std::size_t fewest_bytes_for_the_rows() {
  std::size_t bytes = std::strlen("\x1b[37;40m") + std::strlen("\x1b[2J");
  for (int r = 0; r < 8; ++r) {
    const std::string text = kMenuRows[r];
    const std::size_t first = text.find_first_not_of(' ');
    const std::size_t last = text.find_last_not_of(' ');
    bytes += cursor_to(r + 1, static_cast<int>(first) + 1).size();
    for (std::size_t i = first; i <= last;) {
      std::size_t run = 0;
      while (text[i + run] == ' ') ++run;
      if (run == 0) {
        ++bytes;
        ++i;
        continue;
      }
      const std::size_t move = std::strlen("\x1b[C") + (run > 1 ? std::to_string(run).size() : 0);
      bytes += std::min(run, move);
      i += run;
    }
  }
  return bytes + cursor_to(9, 1).size();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

constexpr int kRuns = 5;
constexpr int kWarmPasses = 50;  // the first passes of a run warm the caches
constexpr int kTimedPasses = 200;

// One program's passes, over every run.
struct PassFigures {
  std::size_t first_screen_bytes = 0;
  std::size_t most_bytes_in_a_pass = 0;
  std::vector<double> run_median_us;  // one a run
  long long cpu_ns = 0;               // over the timed passes
  int passes = 0;
  long peak_resident_kib = 0;  // in the first run, at the menu after its passes
  PtySession::OwnMemory own{};
};

// Ours and ncurses at the menu on a terminal of this size, after a few passes: the memory each
// has written to.
struct SizedMemory {
  PtySession::Size size;
  PtySession::OwnMemory ours;
  PtySession::OwnMemory ncurses;
};

SizedMemory memory_at(const std::vector<std::string>& env, PtySession::Size size) {
  constexpr int kPasses = 20;
  SizedMemory m{size, {}, {}};
  for (bool ours : {true, false}) {
    PtySession session({ours ? CPOINT_DEMO : NCURSES_PEER}, env, CPOINT_BUILD_DIR, size);
    session.settle(0);
    for (int pass = 0; pass < kPasses; ++pass) {
      const long switches = session.switches();
      session.send("a");
      session.settle(switches);
    }
    (ours ? m.ours : m.ncurses) = session.own_memory();
    session.send("6");
    session.wait_exit();
  }
  return m;
}

std::string cells(const PtySession::Size& size) {
  return std::to_string(size.cols) + " x " + std::to_string(size.rows) + " cells";
}

std::string spread(const std::vector<double>& values, int decimals) {
  auto [low, high] = std::minmax_element(values.begin(), values.end());
  char text[64];
  std::snprintf(text, sizeof text, "%.*f to %.*f", decimals, *low, decimals, *high);
  return text;
}

}  // namespace

void menu_figures(Table& table) {
  const std::vector<std::string> env = program_environment();
  const char* const programs[] = {CPOINT_DEMO, NCURSES_PEER, READ_KEYS_FLOOR};
  PassFigures figures[3];
  long minimal_kib = 0;
  PtySession::OwnMemory minimal_own;
  for (int run = 0; run < kRuns; ++run) {
    std::vector<std::unique_ptr<PtySession>> sessions;
    for (const char* program : programs)
      sessions.push_back(std::make_unique<PtySession>(std::vector<std::string>{program}, env,
                                                      CPOINT_BUILD_DIR, PtySession::Size{}));
    // The first screen: everything written before the first wait for a key.
    for (std::size_t k = 0; k < sessions.size(); ++k) {
      std::string first = sessions[k]->settle(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      first += sessions[k]->settle(0);
      if (run == 0) figures[k].first_screen_bytes = first.size();
    }
    std::vector<double> latency_us[3];
    for (int pass = 0; pass < kWarmPasses + kTimedPasses; ++pass) {
      for (std::size_t k = 0; k < sessions.size(); ++k) {
        const long switches = sessions[k]->switches();
        const long long cpu = sessions[k]->cpu_ns();
        const auto start = Clock::now();
        sessions[k]->send("a");  // a key the menu only redraws for
        const std::string out = sessions[k]->settle(switches);
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        figures[k].most_bytes_in_a_pass = std::max(figures[k].most_bytes_in_a_pass, out.size());
        if (pass < kWarmPasses) continue;
        latency_us[k].push_back(us);
        figures[k].cpu_ns += sessions[k]->cpu_ns() - cpu;
        ++figures[k].passes;
      }
    }
    for (std::size_t k = 0; k < sessions.size(); ++k) {
      figures[k].run_median_us.push_back(median(latency_us[k]));
      if (run == 0) {
        figures[k].peak_resident_kib = sessions[k]->peak_resident_kib();
        figures[k].own = sessions[k]->own_memory();
      }
    }
    if (run == 0) {
      PtySession minimal({MINIMAL_PEER}, env, CPOINT_BUILD_DIR, {});
      minimal.settle(0);
      minimal_kib = minimal.peak_resident_kib();
      minimal_own = minimal.own_memory();
      minimal.send("\n");
      minimal.wait_exit();
    }
    for (const auto& session : sessions) session->send("6");
    for (const auto& session : sessions) session->wait_exit();
  }

  std::vector<SizedMemory> sized;
  for (PtySession::Size size : {PtySession::Size{80, 25}, {160, 50}, {320, 100}})
    sized.push_back(memory_at(env, size));

  const PassFigures& o = figures[0];
  const PassFigures& p = figures[1];
  const PassFigures& f = figures[2];
  table.note(
      std::string(curses_version()) +
      ": initscr, raw, noecho, one colour pair; at every key erase, the eight rows, refresh");
  const std::size_t floor_bytes = fewest_bytes_for_the_rows();
  table.add(Row("menu: first screen", {static_cast<double>(o.first_screen_bytes), "B"})
                .against({static_cast<double>(p.first_screen_bytes), "B", 0, "ncurses"})
                .above({static_cast<double>(floor_bytes), "B", 0, "text, one colour set, moves"})
                .aiming("<= ncurses", o.first_screen_bytes <= p.first_screen_bytes));
  table.add(Row("menu: a pass leaving the screen as it was, most",
                {static_cast<double>(o.most_bytes_in_a_pass), "B"})
                .against({static_cast<double>(p.most_bytes_in_a_pass), "B", 0, "ncurses"})
                .above({0, "B"})
                .aiming("a cursor move at most (<= 10 B)", o.most_bytes_in_a_pass <= 10));
  std::vector<double> ratios;
  ratios.reserve(kRuns);
  for (int run = 0; run < kRuns; ++run)
    ratios.push_back(o.run_median_us[run] / p.run_median_us[run]);
  const double ol = median(o.run_median_us), pl = median(p.run_median_us);
  table.add(Row("menu: key to redrawn screen, median of " + std::to_string(kRuns) + " runs",
                {ol, "µs", 1, "runs " + spread(o.run_median_us, 1)})
                .against({pl, "µs", 1, "ncurses, runs " + spread(p.run_median_us, 1)})
                .above({median(f.run_median_us), "µs", 1,
                        "reads a key, does nothing; runs " + spread(f.run_median_us, 1)})
                .aiming("<= ncurses", ol <= pl)
                .noise("ours/ncurses " + spread(ratios, 2),
                       *std::min_element(ratios.begin(), ratios.end()) <= 1));
  table.add(Row("menu: processor time of a pass",
                {static_cast<double>(o.cpu_ns) / o.passes / 1e3, "µs", 1})
                .against({static_cast<double>(p.cpu_ns) / p.passes / 1e3, "µs", 1, "ncurses"})
                .above({static_cast<double>(f.cpu_ns) / f.passes / 1e3, "µs", 1,
                        "reads a key, does nothing"}));
  table.add(
      Row("menu: peak resident memory (VmHWM)", {static_cast<double>(o.peak_resident_kib), "KiB"})
          .against({static_cast<double>(p.peak_resident_kib), "KiB", 0, "ncurses"})
          .above({static_cast<double>(minimal_kib), "KiB", 0, "a minimal C++ program"}));
  // The PC's text is 80 x 25 on any terminal, the rest of it black: its memory is too.
  const double on_80_x_25 = static_cast<double>(sized.front().ours.private_dirty_kib);
  for (const SizedMemory& m : sized) {
    const auto kib = static_cast<double>(m.ours.private_dirty_kib);
    Row row("menu: private dirty memory, its own pages, on " + cells(m.size), {kib, "KiB"});
    row.against({static_cast<double>(m.ncurses.private_dirty_kib), "KiB", 0, "ncurses"});
    if (&m == &sized.front()) {
      row.above(
          {static_cast<double>(minimal_own.private_dirty_kib), "KiB", 0, "a minimal C++ program"});
    } else {
      row.aiming("<= 1.1 x on 80 x 25 (" + std::to_string(static_cast<long>(on_80_x_25)) + " KiB)",
                 kib <= 1.1 * on_80_x_25);
    }
    table.add(row);
  }
  table.add(Row("menu: proportional set size (PSS), shared pages divided",
                {static_cast<double>(o.own.proportional_kib), "KiB"})
                .against({static_cast<double>(p.own.proportional_kib), "KiB", 0, "ncurses"})
                .above({static_cast<double>(minimal_own.proportional_kib), "KiB", 0,
                        "a minimal C++ program"}));
}

}  // namespace bench
