/*
 * Builds the byte string that asks a terminal about its graphics abilities, and later picks the
 * answers out of the same input stream that carries keystrokes. The parser walks the input once:
 * recognised replies fill the caller's ProbeReplies, other bytes are returned as typed, and an
 * incomplete sequence at the end goes back into the caller's buffer. Results add up over calls, so
 * the same ProbeReplies should be passed each time.
 */
#include "platform/probe_replies.h"

#include <string>
#include <string_view>

namespace platform {
namespace {

// Splits on semicolons, and an empty field counts as 0: "4;;6" gives 4, 0, 6, and an empty string
// gives a single 0.
std::vector<int> numbers(std::string_view params) {
  std::vector<int> out;
  int value = 0;
  bool any = false;
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      // Further digits are dropped once the value reaches 100000, so it stays below 1000000 and
      // cannot overflow.
      if (value < 100000) value = value * 10 + (c - '0');
      any = true;
    } else if (c == ';') {
      out.push_back(any ? value : 0);
      value = 0;
      any = false;
    }
  }
  out.push_back(any ? value : 0);
  return out;
}

constexpr char kKittyQueryId[] = "i=31";

}  // namespace

std::vector<std::uint8_t> probe_queries(bool ask_kitty) {
  std::string q;
  if (ask_kitty) q += std::string("\x1b_G") + kKittyQueryId + ",s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
  q += "\x1b[?2;1;0S";  // sixel graphics geometry
  q += "\x1b[14t";      // text area in pixels
  q += "\x1b[16t";      // cell size in pixels
  q += "\x1b[c";        // primary device attributes
  return {q.begin(), q.end()};
}

std::vector<std::uint8_t> take_probe_replies(std::vector<std::uint8_t>& input,
                                             ProbeReplies& replies) {
  std::vector<std::uint8_t> typed;
  std::vector<std::uint8_t> unfinished;
  std::size_t i = 0;
  const std::size_t n = input.size();
  auto keep_rest = [&](std::size_t from) {
    unfinished.assign(input.begin() + static_cast<std::ptrdiff_t>(from), input.end());
  };
  while (i < n) {
    // A lone ESC at the end may be the start of a sequence, so it waits for the next byte.
    if (input[i] == 0x1B && i + 1 >= n) {
      keep_rest(i);
      break;
    }
    if (input[i] != 0x1B || (input[i + 1] != '[' && input[i + 1] != '_')) {
      typed.push_back(input[i++]);
      continue;
    }
    if (input[i + 1] == '_') {  // APC ... ESC backslash
      std::size_t end = i + 2;
      while (end + 1 < n && !(input[end] == 0x1B && input[end + 1] == '\\')) ++end;
      if (end + 1 >= n) {
        keep_rest(i);
        break;
      }
      std::string_view body(reinterpret_cast<const char*>(&input[i + 2]), end - i - 2);
      // The id ties the reply to our query. One arriving after the device attributes is swallowed
      // without being counted.
      if (body.starts_with("G") && body.find(kKittyQueryId) != std::string_view::npos &&
          !replies.answered)
        replies.kitty_graphics = true;
      i = end + 2;
      continue;
    }
    // CSI: parameters, then a final byte.
    std::size_t end = i + 2;
    while (end < n && input[end] >= 0x20 && input[end] <= 0x3F) ++end;
    if (end >= n) {
      keep_rest(i);
      break;
    }
    std::string_view params(reinterpret_cast<const char*>(&input[i + 2]), end - i - 2);
    const char final_byte = static_cast<char>(input[end]);
    bool reply = true;
    if (final_byte == 'c' && params.starts_with("?")) {
      replies.answered = true;
      std::vector<int> attributes = numbers(params.substr(1));
      // The first number is the terminal's class, not a feature, so "?62;4c" reports sixel through
      // its second field.
      for (std::size_t k = 1; k < attributes.size(); ++k) replies.sixel |= attributes[k] == 4;
    } else if (final_byte == 'S' && params.starts_with("?")) {
      std::vector<int> v = numbers(params.substr(1));
      // The second field is the status, 0 for success; "?2;0;800;600S" sets a limit of 800 by 600.
      if (v.size() == 4 && v[0] == 2 && v[1] == 0) {
        replies.sixel_max_width_px = v[2];
        replies.sixel_max_height_px = v[3];
      }
    } else if (final_byte == 't') {
      std::vector<int> v = numbers(params);
      // Height comes before width in both size replies.
      if (v.size() == 3 && v[0] == 4) {
        replies.text_height_px = v[1];
        replies.text_width_px = v[2];
      } else if (v.size() == 3 && v[0] == 6) {
        replies.cell_height_px = v[1];
        replies.cell_width_px = v[2];
      }
    } else {
      reply = false;  // a key that happens to be a CSI sequence: it stays typed input
    }
    if (!reply)
      typed.insert(typed.end(), input.begin() + static_cast<std::ptrdiff_t>(i),
                   input.begin() + static_cast<std::ptrdiff_t>(end + 1));
    i = end + 1;
  }
  // Replaced only now, because the views above point into the old buffer.
  input = std::move(unfinished);
  return typed;
}

}  // namespace platform
