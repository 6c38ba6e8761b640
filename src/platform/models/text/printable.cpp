#include "platform/models/text/printable.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace platform::messages {
namespace {

// One character of the value: its bytes, and how it is shown.
struct Piece {
  std::size_t begin = 0;
  std::size_t length = 1;
  std::string shown;
};

// The length of the UTF-8 character at the start of `s`, or 0 when it is not one (a stray
// continuation byte, an overlong form, a surrogate, a sequence cut short).
std::size_t utf8_length(std::string_view s, char32_t& code) {
  auto byte = [&s](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  std::uint8_t b = byte(0);
  std::size_t n = 0;
  if (b < 0x80)
    n = 1;
  else if (b >= 0xC2 && b <= 0xDF)
    n = 2;
  else if (b >= 0xE0 && b <= 0xEF)
    n = 3;
  else if (b >= 0xF0 && b <= 0xF4)
    n = 4;
  if (n == 0 || s.size() < n) return 0;
  code = n == 1 ? b : b & (0xFF >> (n + 1));
  for (std::size_t i = 1; i < n; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return n;
}

std::string hex(const char* format, unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::vector<Piece> pieces_of(std::string_view value) {
  std::vector<Piece> pieces;
  for (std::size_t i = 0; i < value.size();) {
    Piece piece;
    piece.begin = i;
    char32_t code = 0;
    std::size_t n = utf8_length(value.substr(i), code);
    if (n == 0) {
      piece.shown = hex("\\x%02X", static_cast<std::uint8_t>(value[i]));  // raw C1 among them
    } else if (code < 0x20 || code == 0x7F) {
      piece.shown = hex("\\x%02X", static_cast<unsigned>(code));
    } else if (code >= 0x80 && code <= 0x9F) {
      piece.shown = hex("\\u%04X", static_cast<unsigned>(code));
      piece.length = n;
    } else {
      piece.shown = value.substr(i, n);
      piece.length = n;
    }
    i += piece.length;
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

}  // namespace

std::string printable(std::string_view value) {
  std::vector<Piece> pieces = pieces_of(value);
  std::string out;
  if (value.size() <= kMaxShownBytes) {
    for (const Piece& p : pieces) out += p.shown;
    return out;
  }
  // The head and the tail, cut between characters: a folder's name ends in what tells it apart.
  constexpr std::size_t kHead = kMaxShownBytes * 2 / 3;
  constexpr std::size_t kTail = kMaxShownBytes - kHead;
  std::size_t first_of_tail = pieces.size();
  while (first_of_tail > 0 && value.size() - pieces[first_of_tail - 1].begin <= kTail)
    --first_of_tail;
  for (std::size_t k = 0; k < first_of_tail && pieces[k].begin + pieces[k].length <= kHead; ++k)
    out += pieces[k].shown;
  out += "...";
  for (std::size_t k = first_of_tail; k < pieces.size(); ++k) out += pieces[k].shown;
  out += " (" + std::to_string(value.size()) + " bytes)";
  return out;
}

}  // namespace platform::messages
