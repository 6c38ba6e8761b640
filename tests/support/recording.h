// What a recording (CPOINT_RECORD) holds, read back: the codes of its key lines and its text
// snapshots.
#pragma once

#include <string>
#include <vector>

namespace test {

// "rec/0001" for the first key wait, with no extension.
std::string snapshot_name(int n);

// The codes of the `key` lines of a trace, in order.
std::vector<int> recorded_keys(const std::string& trace);

struct TextSnapshot {
  int cursor_col = 0, cursor_row = 0;  // from 0
  std::vector<std::u32string> chars;
  std::vector<std::vector<int>> attrs;
  int cols() const { return chars.empty() ? 0 : static_cast<int>(chars[0].size()); }
  int rows() const { return static_cast<int>(chars.size()); }
  // Read whole: the recording may still be writing the file.
  bool complete() const;
};

// A text snapshot's file; an incomplete one when the text is cut short or malformed.
TextSnapshot read_text_snapshot(const std::string& text);

}  // namespace test
