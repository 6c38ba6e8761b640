#include "platform/models/text/text_snapshot.h"

#include <cstdio>

#include "platform/models/text/cp437.h"

namespace platform {

std::string format_text_snapshot(const TextScreen& screen) {
  char line[64];
  std::snprintf(line, sizeof line, "cursor %d %d\nattr %02X\n", screen.cursor_col() + 1,
                screen.cursor_row() + 1, screen.attribute());
  std::string out = line;
  // Each cell's character (up to three bytes of UTF-8) and its attribute (two hex digits).
  out.reserve(out.size() + static_cast<std::size_t>(screen.rows()) * (screen.cols() * 5 + 2));
  for (int r = 0; r < screen.rows(); ++r) {
    for (int c = 0; c < screen.cols(); ++c)
      append_utf8(out, cp437_to_unicode(screen.cell(c, r).ch));
    out += '\n';
  }
  constexpr char kHex[] = "0123456789ABCDEF";
  for (int r = 0; r < screen.rows(); ++r) {
    for (int c = 0; c < screen.cols(); ++c) {
      const unsigned attr = screen.cell(c, r).attr;
      out += kHex[(attr >> 4) & 0xF];
      out += kHex[attr & 0xF];
    }
    out += '\n';
  }
  return out;
}

}  // namespace platform
