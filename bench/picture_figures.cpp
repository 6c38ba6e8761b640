// A picture as a person waits for it: the real program on a pseudo-terminal, presenter forced,
// key 3 at the menu timed until the last byte of item 3's picture has been read from the
// terminal's side, then a key back to the menu, again and again. The first picture of a run is
// timed on its own: only then may the program ask the terminal what it can show, and this
// terminal never answers. At the end, at the menu, the program's own peak memory is read, and
// the memory it alone has written to.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "figures.h"
#include "pty_session.h"

namespace bench {
namespace {

struct Presenter {
  const char* name;       // CPOINT_GRAPHICS
  const char* picture;    // what the picture is, for the table
  PtySession::Size size;  // the terminal, in cells and pixels
};

// Cells of 10 x 20 pixels. On 80 x 25 the picture is shown at its own size (a text row is kept
// free under a sixel image); on 256 x 96 kitty shows it four times as large.
const Presenter kPresenters[] = {
    {"sixel", "room for 1:1", {80, 25, 800, 500}},
    {"kitty", "room for 4 x", {256, 96, 2560, 1920}},
    {"blocks", "80 x 25 cells", {80, 25, 0, 0}},
};

constexpr int kQuietMs = 300;  // a program that has written nothing for this long is done
constexpr int kPassTimeoutMs = 10'000;
constexpr double kTimedSeconds = 2.0;  // passes are timed for about this long
constexpr int kMostPasses = 200;

struct PictureFigures {
  double first_ms = 0;
  double median_ms = 0;
  double median_cpu_us = 0;  // the program's, from the key to its sleep at the next key wait
  std::size_t picture_bytes = 0;
  int passes = 0;
  long peak_resident_kib = 0;
  long private_dirty_kib = 0;  // at the end
  std::string error;           // a pass that did not write what the others did
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

PictureFigures measure(const Presenter& p) {
  PictureFigures f;
  PtySession program({CPOINT_DEMO}, program_environment({std::string("CPOINT_GRAPHICS=") + p.name}),
                     CPOINT_BUILD_DIR, p.size);
  program.read_until_quiet(kQuietMs);  // the main screen

  Clock::time_point sent = Clock::now(), last = sent;
  program.send("3");
  program.read_until_quiet(kQuietMs, &last);
  f.first_ms = ms_between(sent, last);
  program.send("x");
  program.read_until_quiet(kQuietMs);

  // A picture and the way back as they come from now on: the timed passes must write the same.
  program.send("3");
  const std::string picture = program.read_until_quiet(kQuietMs);
  program.send("x");
  const std::string back = program.read_until_quiet(kQuietMs);
  f.picture_bytes = picture.size();

  std::vector<double> ms, cpu_us;
  const Clock::time_point until =
      Clock::now() + std::chrono::milliseconds(static_cast<int>(kTimedSeconds * 1000));
  while (f.error.empty() && ms.size() < kMostPasses && Clock::now() < until) {
    const long switches = program.switches();
    const long long cpu_ns = program.cpu_ns();
    sent = Clock::now();
    program.send("3");
    std::string got = program.read_exactly(picture.size(), kPassTimeoutMs, &last);
    ms.push_back(ms_between(sent, last));
    got += program.settle(switches);
    cpu_us.push_back(static_cast<double>(program.cpu_ns() - cpu_ns) / 1e3);
    program.send("x");
    std::string got_back = program.read_exactly(back.size(), kPassTimeoutMs, &last);
    if (got != picture || got_back != back) f.error = "a pass wrote other bytes";
  }
  if (f.error.empty() && !program.read_until_quiet(kQuietMs).empty())
    f.error = "a pass wrote more bytes";
  std::sort(ms.begin(), ms.end());
  f.median_ms = ms.empty() ? 0 : ms[ms.size() / 2];
  std::sort(cpu_us.begin(), cpu_us.end());
  f.median_cpu_us = cpu_us.empty() ? 0 : cpu_us[cpu_us.size() / 2];
  f.passes = static_cast<int>(ms.size());
  f.peak_resident_kib = program.peak_resident_kib();
  f.private_dirty_kib = program.own_memory().private_dirty_kib;
  program.send("6");
  program.wait_exit();
  return f;
}

// Key 3's processor time in sixel at room for 1:1, recorded into a folder and not, the two
// programs taking turns, in rounds: the median of each, and the ratio of the rounds' medians.
struct Recorded {
  double plain_us = 0;
  double recorded_us = 0;
  std::vector<double> round_ratios;
};

constexpr int kRecordedRounds = 5;
constexpr int kRecordedPassesARound = 40;

Recorded recorded_against_plain() {
  std::string folder = (std::filesystem::temp_directory_path() / "cpoint-record-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) throw std::runtime_error("no folder to record into");
  const Presenter& sixel = kPresenters[0];
  const std::string graphics = std::string("CPOINT_GRAPHICS=") + sixel.name;
  PtySession plain({CPOINT_DEMO}, program_environment({graphics}), CPOINT_BUILD_DIR, sixel.size);
  PtySession recorded({CPOINT_DEMO},
                      program_environment({graphics, "CPOINT_RECORD=" + folder + "/run"}),
                      CPOINT_BUILD_DIR, sixel.size);
  PtySession* sessions[] = {&plain, &recorded};
  // The main screen, then a first picture: it waits a moment for answers that never come.
  for (PtySession* s : sessions) s->read_until_quiet(kQuietMs);
  for (PtySession* s : sessions) {
    s->send("3");
    s->read_until_quiet(kQuietMs);
    s->send("x");
    s->read_until_quiet(kQuietMs);
  }
  std::vector<double> all[2];
  Recorded r;
  for (int round = 0; round < kRecordedRounds; ++round) {
    std::vector<double> us[2];
    for (int pass = 0; pass < kRecordedPassesARound; ++pass) {
      for (int k = 0; k < 2; ++k) {
        PtySession& s = *sessions[k];
        long switches = s.switches();
        const long long cpu_ns = s.cpu_ns();
        s.send("3");
        s.settle(switches);
        us[k].push_back(static_cast<double>(s.cpu_ns() - cpu_ns) / 1e3);
        switches = s.switches();
        s.send("x");
        s.settle(switches);
      }
    }
    for (int k = 0; k < 2; ++k) all[k].insert(all[k].end(), us[k].begin(), us[k].end());
    r.round_ratios.push_back(median(us[1]) / median(us[0]));
  }
  for (PtySession* s : sessions) {
    s->send("6");
    s->wait_exit();
  }
  std::filesystem::remove_all(folder);
  r.plain_us = median(all[0]);
  r.recorded_us = median(all[1]);
  return r;
}

}  // namespace

void picture_figures(Table& table) {
  std::vector<PictureFigures> figures;
  for (const Presenter& p : kPresenters) {
    figures.push_back(measure(p));
    if (!figures.back().error.empty())
      std::fprintf(stderr, "bench: %s: %s\n", p.name, figures.back().error.c_str());
  }
  for (std::size_t i = 0; i < figures.size(); ++i) {
    const Presenter& p = kPresenters[i];
    const PictureFigures& f = figures[i];
    std::string note =
        "median of " + std::to_string(f.passes) + ", " + std::to_string(f.picture_bytes) + " B";
    if (!f.error.empty()) note += ", " + f.error;
    table.add(Row(std::string(p.name) + ": key 3 to the picture's last byte, " + p.picture,
                  {f.median_ms, "ms", 2, note})
                  .aiming("reported", f.error.empty()));
  }
  for (std::size_t i = 0; i < figures.size(); ++i)
    table.add(Row(std::string(kPresenters[i].name) + ": processor time of key 3's pass, " +
                      kPresenters[i].picture,
                  {figures[i].median_cpu_us, "µs", 1, "the program's, median"}));
  const Recorded recorded = recorded_against_plain();
  auto [lowest, highest] =
      std::minmax_element(recorded.round_ratios.begin(), recorded.round_ratios.end());
  char rounds[80];
  std::snprintf(rounds, sizeof rounds, "recorded/not by round %.2f to %.2f", *lowest, *highest);
  table.add(Row("sixel: processor time of key 3's pass, recorded (trace and picture)",
                {recorded.recorded_us, "µs", 1})
                .against({recorded.plain_us, "µs", 1, "not recorded"})
                .aiming("<= 2 x not recorded", recorded.recorded_us <= 2 * recorded.plain_us)
                .noise(rounds, *lowest <= 2));
  for (std::size_t i = 0; i < figures.size(); ++i) {
    if (std::string(kPresenters[i].name) == "blocks") continue;  // nothing asked
    table.add(Row(std::string(kPresenters[i].name) + ": the same, the first picture of a run",
                  {figures[i].first_ms, "ms", 1}));
  }
  for (std::size_t i = 0; i < figures.size(); ++i)
    table.add(
        Row(std::string("peak resident memory, a run of ") + kPresenters[i].name + " pictures, " +
                kPresenters[i].picture,
            {static_cast<double>(figures[i].peak_resident_kib), "KiB", 0,
             std::to_string(figures[i].private_dirty_kib) + " KiB private dirty at the end"}));
  table.note(
      "room for 1:1: 80 x 25 cells of 10 x 20 px (800 x 500, a text row kept free under a "
      "sixel image); room for 4 x: 256 x 96 cells (2560 x 1920); the same sizes in-process and on "
      "the pseudo-terminals, with TERM=xterm-256color and the presenter forced (CPOINT_GRAPHICS)");
}

}  // namespace bench
