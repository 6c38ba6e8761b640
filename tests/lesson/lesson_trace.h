// The lines of a recording that tell what the lesson did with its objects (begin and end of a
// demonstration, its variables and what they hold, line, new, delete, the calls of cpoint's
// members and the members they leave), and the rest: what the program did to the PC, which tests
// of the PC read without the lesson's lines between.
#pragma once

#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace test {

inline std::vector<std::string> words_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The words again as the line they were.
inline std::string joined(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& w : words) line += (line.empty() ? "" : " ") + w;
  return line;
}

inline bool is_lesson_line(const std::string& line) {
  static const std::set<std::string> kinds = {
      "begin",  "end",      "line",  "new",     "new[]",   "delete",   "delete[]",
      "cpoint", "variable", "holds", "members", "mistake", "unwatched"};
  return kinds.count(line.substr(0, line.find(' '))) != 0;
}

// The trace with the lesson's lines left out: the PC's events alone, in their order.
inline std::string pc_events(const std::string& trace) {
  std::istringstream in(trace);
  std::string out;
  for (std::string line; std::getline(in, line);)
    if (!is_lesson_line(line)) out += line + "\n";
  return out;
}

// One event of a demonstration, with the lesson's line in force when it was written (0: none).
struct TraceEvent {
  std::vector<std::string> words;
  int line = 0;
  const std::string& kind() const { return words[0]; }
  // The address the event names, for the lesson's events that name one (a variable's own, a
  // member call's object, a block made or given back).
  std::uintptr_t address() const {
    const std::string& a = kind() == "variable"                   ? words.at(3)
                           : kind() == "new" || kind() == "new[]" ? words.at(2)
                                                                  : words.at(1);
    return static_cast<std::uintptr_t>(std::stoull(a, nullptr, 16));
  }
};

struct TracedDemonstration {
  std::string name;
  std::vector<TraceEvent> events;  // between its begin and its end, the PC's among them
};

// The demonstrations of a trace in order, each from its begin to its end.
inline std::vector<TracedDemonstration> demonstrations_of(const std::string& trace) {
  std::vector<TracedDemonstration> found;
  std::istringstream in(trace);
  bool inside = false;
  int line = 0;
  for (std::string text; std::getline(in, text);) {
    std::vector<std::string> words = words_of(text);
    if (words.empty()) continue;
    if (words[0] == "line" && words.size() == 3) {
      line = std::stoi(words[2]);
    } else if (words[0] == "begin") {
      found.push_back({words.at(1), {}});
      inside = true;
      line = 0;  // a demonstration's part of the trace tells every line itself
    } else if (words[0] == "end") {
      inside = false;
    } else if (inside) {
      found.back().events.push_back({words, line});
    }
  }
  return found;
}

// A run of a program that records, without a display, in a folder of its own with the driver
// file, its keys on standard input: how it ended and what it recorded.
struct RecordedRun {
  int exit_code = -1;
  std::string err;
  std::string trace;
};

inline RecordedRun recorded_run(const std::string& program, const std::string& keys) {
  TempDir dir;
  dir.put_driver_file();
  ProcessOptions options;
  options.argv = {program};
  options.cwd = dir.path();
  options.env = {{"CPOINT_DISPLAY", "none"}, {"CPOINT_RECORD", dir.file("rec")}};
  options.input = keys;
  ProcessResult r = run_process(options);
  return {r.exit_code, r.err, r.exit_code == 0 ? dir.read("rec/trace.txt") : ""};
}

}  // namespace test
