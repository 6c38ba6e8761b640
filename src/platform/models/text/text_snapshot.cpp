/*
 * Writes the screen into one string sized up front for the worst case. A single pointer moves
 * through the header, the character rows and the attribute rows in turn, and the unused tail is
 * cut off at the end.
 */
#include "platform/models/text/text_snapshot.h"

#include <cstdio>
#include <cstring>

#include "platform/models/text/cp437.h"

namespace platform {

std::string format_text_snapshot(const TextScreen& screen) {
  char head[64];
  const int head_bytes =
      std::snprintf(head, sizeof head, "cursor %d %d\nattr %02X\n", screen.cursor_col() + 1,
                    screen.cursor_row() + 1, screen.attribute());
  // Made in place, at every key wait: each cell's character (up to three bytes of UTF-8) and its
  // attribute (two hex digits), a line end a row.
  const std::size_t cells = static_cast<std::size_t>(screen.rows()) * screen.cols();
  const auto rows = static_cast<std::size_t>(screen.rows());
  // Nothing below checks bounds, so this must cover every write: 3 + 2 bytes a cell, and a line
  // end a row in both blocks. An 80 by 25 screen gets 10050 bytes after the header.
  std::string out(static_cast<std::size_t>(head_bytes) + cells * 5 + 2 * rows, '\0');
  char* at = out.data();
  std::memcpy(at, head, static_cast<std::size_t>(head_bytes));
  at += head_bytes;
  for (int r = 0; r < screen.rows(); ++r) {
    for (int c = 0; c < screen.cols(); ++c) {
      const char32_t u = cp437_to_unicode(screen.cell(c, r).ch);  // below U+10000
      if (u < 0x80) {
        *at++ = static_cast<char>(u);
      } else if (u < 0x800) {
        *at++ = static_cast<char>(0xC0 | (u >> 6));
        *at++ = static_cast<char>(0x80 | (u & 0x3F));
      } else {
        *at++ = static_cast<char>(0xE0 | (u >> 12));
        *at++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        *at++ = static_cast<char>(0x80 | (u & 0x3F));
      }
    }
    *at++ = '\n';
  }
  constexpr char kHex[] = "0123456789ABCDEF";
  for (int r = 0; r < screen.rows(); ++r) {
    for (int c = 0; c < screen.cols(); ++c) {
      const unsigned attr = screen.cell(c, r).attr;
      *at++ = kHex[(attr >> 4) & 0xF];
      *at++ = kHex[attr & 0xF];
    }
    *at++ = '\n';
  }
  // Characters shorter than three bytes leave NULs at the end: all ASCII, 80 by 25 fills only 6050
  // of those 10050.
  out.resize(static_cast<std::size_t>(at - out.data()));
  return out;
}

}  // namespace platform
