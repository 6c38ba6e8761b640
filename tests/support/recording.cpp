/*
 * Parses a recording's trace and snapshot files from text already in memory. The snapshot reader
 * does not throw on bad text: it returns a snapshot that complete() refuses, so a caller can read
 * the file again later.
 */
#include "support/recording.h"

#include <charconv>
#include <cstdio>
#include <sstream>

namespace test {
namespace {

// The lead byte tells how many bytes follow and which of its bits count: D0 96 gives 0x10, then
// 0x10 << 6 | 0x16 = 0x416.
std::u32string decode_utf8(const std::string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    char32_t v = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < s.size(); ++k)
      v = (v << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(v);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

}  // namespace

std::string snapshot_name(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "rec/%04d", n);
  return name;
}

// Parsing stops at the first character that is not a digit, so "key 27 x" gives 27, and "key x" is
// skipped.
std::vector<int> recorded_keys(const std::string& trace) {
  std::vector<int> codes;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    int code = 0;
    if (line.rfind("key ", 0) == 0 &&
        std::from_chars(line.data() + 4, line.data() + line.size(), code).ec == std::errc())
      codes.push_back(code);
  }
  return codes;
}

bool TextSnapshot::complete() const {
  if (chars.empty() || attrs.size() != chars.size()) return false;
  for (std::size_t r = 0; r < chars.size(); ++r)
    if (chars[r].size() != chars[0].size() || attrs[r].size() != chars[0].size()) return false;
  return cursor_col >= 0 && cursor_col < cols() && cursor_row >= 0 && cursor_row < rows();
}

TextSnapshot read_text_snapshot(const std::string& text) {
  TextSnapshot snap;
  std::istringstream in(text);
  std::string word, line;
  in >> word >> snap.cursor_col >> snap.cursor_row;
  // The file counts from 1. A missing cursor line leaves 0, which becomes -1 here and fails
  // complete().
  --snap.cursor_col;
  --snap.cursor_row;
  std::getline(in, line);
  std::getline(in, line);  // attr HH
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);
  // The first half of the lines is characters, the second attributes. Five lines split into 2 and
  // 3, a mismatch that complete() catches.
  std::size_t rows = lines.size() / 2;
  for (std::size_t r = 0; r < rows; ++r) snap.chars.push_back(decode_utf8(lines[r]));
  for (std::size_t r = rows; r < lines.size(); ++r) {
    std::vector<int> row;
    for (std::size_t c = 0; c + 1 < lines[r].size(); c += 2) {
      int attr = 0;
      const char* digits = lines[r].data() + c;
      // Both characters must be hexadecimal digits; otherwise the result is an empty snapshot.
      if (std::from_chars(digits, digits + 2, attr, 16).ptr != digits + 2) return {};
      row.push_back(attr);
    }
    snap.attrs.push_back(row);
  }
  return snap;
}

}  // namespace test
