/*
 * Spells a change of pen as one SGR sequence that names only what differs, with each colour fitted
 * to the terminal's colour mode. append_pen_change picks the parameters and append_color writes
 * the colours, searching for the nearest palette entry outside truecolor. No state is kept: the
 * caller remembers the pen.
 */
#include "platform/models/terminal/sgr.h"

#include <string_view>

namespace platform {
namespace {

int square(int v) { return v * v; }

int distance(const Rgb& a, const Rgb& b) {
  return square(a.r - b.r) + square(a.g - b.g) + square(a.b - b.b);
}

constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

// A tie keeps the lower level: 115 lies 20 from both 95 and 135 and gives 95.
int nearest_level(int v) {
  int best = 0;
  for (int i = 1; i < 6; ++i)
    if (square(kCubeLevels[i] - v) < square(kCubeLevels[best] - v)) best = i;
  return best;
}

// The PC orders colour bits blue, green, red; ANSI orders them red, green, blue.
int ansi_of(int pc_color) { return ((pc_color & 1) << 2) | (pc_color & 2) | ((pc_color & 4) >> 2); }

void append_color(std::string& out, ColorMode mode, const Rgb& c, bool foreground) {
  switch (mode) {
    case ColorMode::truecolor:
      out += foreground ? "38;2;" : "48;2;";
      out += std::to_string(c.r) + ';' + std::to_string(c.g) + ';' + std::to_string(c.b);
      break;
    case ColorMode::palette256:
      out += foreground ? "38;5;" : "48;5;";
      out += std::to_string(nearest_256(c));
      break;
    case ColorMode::ansi16: {
      int pc = nearest_text_color(c);
      // Bit 3 selects the bright range: foreground index 12 gives base 90, and its low bits 4
      // become ANSI 1, hence 91.
      int base = foreground ? ((pc & 8) ? 90 : 30) : ((pc & 8) ? 100 : 40);
      out += std::to_string(base + ansi_of(pc & 7));
      break;
    }
  }
}

}  // namespace

int nearest_256(const Rgb& c) {
  int r = nearest_level(c.r), g = nearest_level(c.g), b = nearest_level(c.b);
  Rgb cube{static_cast<std::uint8_t>(kCubeLevels[r]), static_cast<std::uint8_t>(kCubeLevels[g]),
           static_cast<std::uint8_t>(kCubeLevels[b])};
  int best_grey = 0;
  for (int i = 1; i < 24; ++i) {
    auto level = [](int k) { return static_cast<std::uint8_t>(8 + 10 * k); };
    Rgb gi{level(i), level(i), level(i)};
    Rgb gb{level(best_grey), level(best_grey), level(best_grey)};
    if (distance(gi, c) < distance(gb, c)) best_grey = i;
  }
  auto grey = static_cast<std::uint8_t>(8 + 10 * best_grey);
  // The grey ramp must be strictly nearer, so a tie stays in the cube: (128,128,128) matches grey
  // 12 exactly and gives 244, black gives 16.
  if (distance(Rgb{grey, grey, grey}, c) < distance(cube, c)) return 232 + best_grey;
  return 16 + 36 * r + 6 * g + b;
}

int nearest_text_color(const Rgb& c) {
  int best = 0;
  for (int i = 1; i < 16; ++i)
    if (distance(kTextModeColors[static_cast<std::size_t>(i)], c) <
        distance(kTextModeColors[static_cast<std::size_t>(best)], c))
      best = i;
  return best;
}

void append_pen_change(std::string& out, ColorMode mode, const Pen* from, const Pen& to) {
  if (from != nullptr && *from == to) return;
  std::string params;
  auto add = [&params](std::string_view p) {
    if (!params.empty()) params += ';';
    params += p;
  };
  // The reset must come first, since it would undo any parameter before it; it also ends blinking,
  // so 25 is not needed then.
  if (from == nullptr) add("0");
  if (from == nullptr ? to.blink : from->blink != to.blink) add(to.blink ? "5" : "25");
  if (from == nullptr || from->fg != to.fg) {
    std::string c;
    append_color(c, mode, to.fg, true);
    add(c);
  }
  if (from == nullptr || from->bg != to.bg) {
    std::string c;
    append_color(c, mode, to.bg, false);
    add(c);
  }
  // At least one parameter is present here; an empty list would mean a full reset.
  out += "\x1b[";
  out += params;
  out += 'm';
}

}  // namespace platform
