// How a terminal sends what is typed: what the key decoder must know of it to read characters and
// Alt right, once the terminal's kind is known.
#pragma once

namespace platform {

struct InputForm {
  // Characters come as UTF-8. Else a byte a character, read as ISO 8859-1: a terminal under a
  // locale of eight bits sends what it has in that set, and the Latin letters are where that set
  // has them in the sets of Western Europe.
  bool utf8 = true;
  // Alt+key comes as the key with its eighth bit set (in UTF-8, the character U+0080 + key). Only
  // where the terminal is known to send Alt that way: anywhere else such a character is a letter
  // typed (é is U+00E9, which is also 0x80 + 'i').
  bool eighth_bit_alt = false;
  bool operator==(const InputForm&) const = default;
};

}  // namespace platform
