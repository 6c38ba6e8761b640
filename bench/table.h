// The one table the benchmark prints: per row our figure, the peer's on the same work, the floor
// where one exists, the ratios, the goal and whether it is met: met, missed within the noise the
// row measured (its ratio in the repeated runs reached the goal in one of them at least), or
// missed.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// A measured value with its unit, shown with so many decimals, and who or what made it and how,
// shown after it.
struct Figure {
  Figure(double value, std::string unit, int decimals = 0, std::string note = "")
      : value(value), unit(std::move(unit)), decimals(decimals), note(std::move(note)) {}
  double value;
  std::string unit;
  int decimals;
  std::string note;
};

// A row: what is measured and our figure; the peer's figure on the same work, the floor and the
// goal where there are any.
struct Row {
  Row(std::string what, Figure ours) : what(std::move(what)), ours(std::move(ours)) {}
  Row& against(Figure peer_figure) {
    peer = std::move(peer_figure);
    return *this;
  }
  Row& above(Figure floor_figure) {
    floor = std::move(floor_figure);
    return *this;
  }
  Row& aiming(std::string goal_text, bool goal_met) {
    goal = std::move(goal_text);
    verdict = goal_met ? Verdict::met : Verdict::missed;
    return *this;
  }
  // How the figure moved over the row's repeated runs (shown after it), and whether the goal was
  // met in one of them: a goal missed so is missed within the noise.
  Row& noise(const std::string& spread, bool met_in_a_run) {
    ours.note += (ours.note.empty() ? "" : "; ") + spread;
    if (verdict == Verdict::missed && met_in_a_run) verdict = Verdict::within_noise;
    return *this;
  }

  enum class Verdict { met, within_noise, missed };

  std::string what;
  Figure ours;
  std::optional<Figure> peer;
  std::optional<Figure> floor;
  std::string goal = "reported";
  Verdict verdict = Verdict::met;
};

class Table {
 public:
  void add(Row row) { rows_.push_back(std::move(row)); }
  // A line under the table: a peer's version and settings, how a figure was made.
  void note(std::string line) { notes_.push_back(std::move(line)); }
  // Prints the table as Markdown, then the notes and the rows that missed their goals; true when
  // every goal is met, or missed only within the noise.
  bool print() const;

 private:
  std::vector<Row> rows_;
  std::vector<std::string> notes_;
};

}  // namespace bench
