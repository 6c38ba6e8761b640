// The key decoder on any byte stream, with pauses. The input is read as chunks: a head byte (low
// six bits: how many key bytes follow; high two bits: the pause before them, none, 5 ms, the Esc
// pause or the string pause), then the key bytes. A head whose length is 63 brings a well-formed
// terminal string instead: a byte choosing its kind, its form and its terminator, a byte with the
// length of its text, then the text (any byte, taken into the printable range).
//
// Whatever comes, the decoder must not crash, must give at most two codes a byte, must once the
// terminal is quiet long enough have consumed every byte, and a string that begins where nothing
// is pending must be one reply and never a key.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/models/keys/key_decoder.h"

using platform::KeyDecoder;

namespace {

constexpr std::size_t kStringChunk = 0x3F;

// The string a chunk describes: one of the five string kinds, with its introducer as Esc and a
// byte (7-bit), as a C1 byte (8-bit) or as a C1 character in UTF-8, ended by ST in one of the
// same forms or, for OSC, by BEL.
std::string well_formed_string(std::uint8_t choice, const std::uint8_t* text, std::size_t length) {
  static constexpr char kSevenBit[] = {'P', 'X', ']', '^', '_'};
  static constexpr unsigned char kEightBit[] = {0x90, 0x98, 0x9D, 0x9E, 0x9F};
  const int kind = choice % 5;
  std::string s;
  switch ((choice / 5) % 3) {
    case 0: s = {'\x1b', kSevenBit[kind]}; break;
    case 1: s = {static_cast<char>(kEightBit[kind])}; break;
    default: s = {'\xc2', static_cast<char>(kEightBit[kind])}; break;
  }
  for (std::size_t i = 0; i < length; ++i) s += static_cast<char>(0x20 + text[i] % 95);
  switch ((choice / 15) % 4) {
    case 0: s += "\x1b\\"; break;
    case 1: s += '\x9c'; break;
    case 2: s += "\xc2\x9c"; break;
    default: s += kSevenBit[kind] == ']' ? "\a" : "\x1b\\"; break;
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::int64_t kPausesMs[4] = {0, 5, KeyDecoder::kEscPauseMs, KeyDecoder::kStringPauseMs};
  KeyDecoder decoder;
  std::int64_t now_ms = 0;
  std::size_t fed = 0, codes = 0;
  for (std::size_t i = 0; i < size;) {
    std::uint8_t head = data[i++];
    std::size_t length = head & 0x3F;
    now_ms += kPausesMs[head >> 6];
    decoder.expire(now_ms);
    while (decoder.next_code()) ++codes;
    if (length == kStringChunk && size - i >= 2) {
      const std::uint8_t choice = data[i];
      std::size_t text_length = data[i + 1];
      i += 2;
      if (text_length > size - i) text_length = size - i;
      const std::string s = well_formed_string(choice, data + i, text_length);
      i += text_length;
      const bool at_rest = decoder.idle();
      while (decoder.next_reply()) {
      }
      // All at once, or a byte a millisecond: both are one burst.
      for (std::size_t k = 0; k < s.size(); ++k)
        decoder.feed(static_cast<std::uint8_t>(s[k]),
                     (choice & 0x80) ? now_ms + static_cast<std::int64_t>(k) : now_ms);
      if ((choice & 0x80) != 0) now_ms += static_cast<std::int64_t>(s.size());
      fed += s.size();
      if (at_rest) {
        if (decoder.next_code()) __builtin_trap();    // a string typed a key
        if (!decoder.next_reply()) __builtin_trap();  // a string went unreported
        if (decoder.next_reply()) __builtin_trap();   // or was taken for more than one
        if (!decoder.idle()) __builtin_trap();        // or did not end where it ended
      }
      continue;
    }
    if (length > size - i) length = size - i;
    for (std::size_t k = 0; k < length; ++k) decoder.feed(data[i + k], now_ms);
    fed += length;
    i += length;
    while (decoder.next_code()) ++codes;
    while (decoder.next_reply()) {
    }
  }
  decoder.expire(now_ms + KeyDecoder::kStringPauseMs);
  while (decoder.next_code()) ++codes;
  if (!decoder.idle()) __builtin_trap();  // a byte left pending after the pause
  if (codes > 2 * fed) __builtin_trap();  // more codes than the keys could give
  return 0;
}
