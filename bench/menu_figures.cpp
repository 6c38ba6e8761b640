// The menu pass: the real program and an ncurses program of the same eight rows, each on a
// pseudo-terminal of 80 x 25, one key at a time, taking turns, so that both meet the same
// machine. A pass is timed from the key written until the program is asleep again with all it
// wrote read; its processor time is the scheduler's count for the program over the pass.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "figures.h"
#include "pty_session.h"

extern "C" const char* curses_version();  // from ncurses, whose header would redefine getch

namespace bench {
namespace {

const char* const kRows[] = {
    "  Laboratornaya rabota   2  ",
    "    Zadanie: Realizovat class cpoint.                                     ",
    "                           1 - cpoint point1",
    "                           2 - cpoint* point2",
    "                           3 - cpoint point3[10]",
    "                           4 - cpoint* point4[10]",
    "                           5 - cpoint** point5 ",
    "                           6 - Exit",
};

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
    const std::string text = kRows[r];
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

struct PassFigures {
  std::size_t first_screen_bytes = 0;
  std::size_t most_bytes_in_a_pass = 0;
  std::vector<double> latency_us;
  long long cpu_ns = 0;  // over the measured passes
  int passes = 0;
  long peak_resident_kib = 0;
};

}  // namespace

void menu_figures(Table& table) {
  const std::vector<std::string> env = program_environment();
  PtySession ours({CPOINT_DEMO}, env, CPOINT_BUILD_DIR, {});
  PtySession peer({NCURSES_PEER}, env, CPOINT_BUILD_DIR, {});
  PtySession minimal({MINIMAL_PEER}, env, CPOINT_BUILD_DIR, {});
  PassFigures figures[2];
  PtySession* sessions[2] = {&ours, &peer};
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
  figures[0].peak_resident_kib = ours.peak_resident_kib();
  figures[1].peak_resident_kib = peer.peak_resident_kib();
  minimal.settle(0);
  const long minimal_kib = minimal.peak_resident_kib();
  ours.send("6");
  peer.send("6");
  minimal.send("\n");
  ours.wait_exit();
  peer.wait_exit();
  minimal.wait_exit();

  const PassFigures& o = figures[0];
  const PassFigures& p = figures[1];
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
  const double ol = median(o.latency_us), pl = median(p.latency_us);
  table.add(Row("menu: key to redrawn screen, median", {ol, "us", 1})
                .against({pl, "us", 1, "ncurses"})
                .aiming("<= ncurses", ol <= pl));
  table.add(Row("menu: processor time of a pass",
                {static_cast<double>(o.cpu_ns) / o.passes / 1e3, "us", 1})
                .against({static_cast<double>(p.cpu_ns) / p.passes / 1e3, "us", 1, "ncurses"}));
  table.add(
      Row("peak resident memory at the menu", {static_cast<double>(o.peak_resident_kib), "KiB"})
          .against({static_cast<double>(p.peak_resident_kib), "KiB", 0, "ncurses"})
          .above({static_cast<double>(minimal_kib), "KiB", 0, "a minimal C++ program"}));
}

}  // namespace bench
