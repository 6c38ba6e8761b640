/*
 * Walks the cells twice, first for the characters and then for the attributes, appending both to
 * one string.
 */
#include "platform/models/text/text_snapshot.h"

#include <cstdio>

#include "platform/models/text/cp437.h"

namespace platform {

std::string format_text_snapshot(const TextScreen& screen) {
  // The longest header, with two numbers of 11 characters, takes 39 bytes and a null.
  char line[64];
  std::snprintf(line, sizeof line, "cursor %d %d\nattr %02X\n", screen.cursor_col() + 1,
                screen.cursor_row() + 1, screen.attribute());
  std::string out = line;
  for (int r = 0; r < screen.rows(); ++r) {
    for (int c = 0; c < screen.cols(); ++c)
      append_utf8(out, cp437_to_unicode(screen.cell(c, r).ch));
    out += '\n';
  }
  for (int r = 0; r < screen.rows(); ++r) {
    for (int c = 0; c < screen.cols(); ++c) {
      // Always two digits, 07 for 7, so column c starts at digit 2c.
      std::snprintf(line, sizeof line, "%02X", screen.cell(c, r).attr);
      out += line;
    }
    out += '\n';
  }
  return out;
}

}  // namespace platform
