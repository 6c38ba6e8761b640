/*
 * Turns the rows collected in a Table into aligned Markdown on standard output. Each row first
 * becomes eight strings, then a pass over header and body finds every column's width, and only
 * then is anything printed, since the padding depends on the widest cell. The notes and the missed
 * goals follow, and the result tells the caller whether a goal was missed outright.
 */
#include "table.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace bench {
namespace {

constexpr std::size_t kColumns = 8;
using Cells = std::array<std::string, kColumns>;

std::string shown(const Figure& f) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f %s", f.decimals, f.value, f.unit.c_str());
  std::string s = buffer;
  // Joined outside the buffer, so a long note is not cut at its 63 characters.
  if (!f.note.empty()) s += " (" + f.note + ")";
  return s;
}

// Ours over the other, so 3 against 2 gives "1.50"; blank without another figure or when it is not
// above zero, which also avoids dividing by zero.
std::string ratio(const Figure& ours, const std::optional<Figure>& other) {
  if (!other || other->value <= 0) return "";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", ours.value / other->value);
  return buffer;
}

// The order must match the header in print(), as cells are paired with columns by index alone.
Cells cells_of(const Row& r) {
  return {r.what,
          shown(r.ours),
          r.peer ? shown(*r.peer) : "",
          ratio(r.ours, r.peer),
          r.floor ? shown(*r.floor) : "",
          ratio(r.ours, r.floor),
          r.goal,
          r.verdict == Row::Verdict::met            ? "yes"
          : r.verdict == Row::Verdict::within_noise ? "in noise"
                                                    : "NO"};
}

// The width a cell takes on the screen: its characters, not its bytes (µ is two of them).
std::size_t width_of(const std::string& text) {
  std::size_t characters = 0;
  // UTF-8 continuation bytes have 10 as their top bits and are skipped: "µs" is three bytes but
  // counts 2.
  for (unsigned char c : text) characters += (c & 0xC0) != 0x80 ? 1 : 0;
  return characters;
}

// Each width must be at least its cell's, or the unsigned subtraction wraps round.
void print_line(const Cells& cells, const std::array<std::size_t, kColumns>& widths) {
  std::printf("|");
  for (std::size_t i = 0; i < kColumns; ++i)
    std::printf(" %s%s |", cells[i].c_str(),
                std::string(widths[i] - width_of(cells[i]), ' ').c_str());
  std::printf("\n");
}

}  // namespace

bool Table::print() const {
  const Cells header = {"", "ours", "peer", "ours/peer", "floor", "ours/floor", "goal", "met"};
  std::vector<Cells> body;
  body.reserve(rows_.size());
  for (const Row& r : rows_) body.push_back(cells_of(r));
  std::array<std::size_t, kColumns> widths{};
  for (std::size_t i = 0; i < kColumns; ++i) {
    widths[i] = width_of(header[i]);
    for (const Cells& c : body) widths[i] = std::max(widths[i], width_of(c[i]));
  }
  print_line(header, widths);
  std::printf("|");
  // Two more dashes for the spaces around each cell.
  for (std::size_t w : widths) std::printf("%s|", std::string(w + 2, '-').c_str());
  std::printf("\n");
  for (const Cells& c : body) print_line(c, widths);
  std::printf("\n");
  for (const std::string& n : notes_) std::printf("- %s\n", n.c_str());
  bool all_held = true;
  for (const auto& [verdict, what] :
       {std::pair{Row::Verdict::within_noise, "Missed within the noise of its runs"},
        std::pair{Row::Verdict::missed, "Missed"}}) {
    for (const Row& r : rows_) {
      if (r.verdict != verdict) continue;
      std::printf("\n%s: %s (%s)", what, r.what.c_str(), r.goal.c_str());
      // Only an outright miss clears this; a miss within the noise is listed but still passes.
      all_held = all_held && verdict != Row::Verdict::missed;
    }
  }
  std::printf("\n");
  return all_held;
}

}  // namespace bench
