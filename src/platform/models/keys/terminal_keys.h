// What the keys a terminal names are on the PC: the scan codes of the keys without a character,
// plain and with one modifier, for the numbers and letters that end the terminals' sequences, and
// the PC's Alt codes for the keys typed with Alt. KEYS.md beside this file is the whole table; the
// key decoder reads the sequences and asks here what they mean. No I/O.
#pragma once

#include <cstdint>
#include <optional>

namespace platform::terminal_keys {

// Modifiers as terminals count them: a sequence carries 1 + the sum of those held.
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;

// A key's PC scan codes, plain and with one modifier held. A zero means the PC has no code for
// that combination, and the key is dropped.
struct ScanCodes {
  std::uint8_t plain, shift, ctrl, alt;
};

// The PC knows one modifier at a time: 0 for any other combination.
std::uint8_t with_modifiers(const ScanCodes& codes, int modifiers);

// F1..F12 (n = 1..12).
ScanCodes function_key(int n);

// A key named by a number (CSI n ~ and rxvt's other endings), and the modifiers it carries of
// itself.
struct NumberedKey {
  ScanCodes codes;
  int modifiers = 0;
};
std::optional<NumberedKey> tilde_key(int number);

// The final bytes shared by CSI and SS3: cursor keys, Home, End and F1..F4.
std::optional<ScanCodes> letter_key(char final_byte);
// rxvt's arrows with a modifier end in a lowercase letter: a b c d for up, down, right, left.
std::optional<ScanCodes> lowercase_arrow(char final_byte);
// The keypad in application mode, SS3 and a letter: p..y are 0..9 and n is the point, which
// with Num Lock off are the PC's Insert, End, Down ... Up, PgUp and Delete (5 is none of them);
// j k l m o X are * + , - / =, and M is Enter, the same whatever Num Lock.
std::optional<ScanCodes> keypad_key(char final_byte);
std::optional<char> keypad_sign(char final_byte);

// Alt with a typing key (Esc and the key): its PC scan code, 0 when the PC has none. Backspace
// (0x7F or 0x08) and Enter (CR) are typing keys here too: the enhanced keyboard has codes for
// Alt with them.
std::uint8_t alt_scan_code(std::uint8_t byte);
// A terminal that sets the eighth bit for Alt sends Alt+n as U+00EE (î): the scan code of the key
// it stands for, 0 when `c` is no such character.
std::uint8_t eighth_bit_alt(char32_t c);
// What a typing key is on the PC: a character's code, or a key without a character (0 and then
// `code`, a scan code).
struct TypedKey {
  std::uint8_t code = 0;
  bool scan = false;
};
// xterm's form for a typing key with modifiers (CSI 27 ; m ; code ~, which zutty sends for
// Alt+Enter): the PC's key for character `code` with modifiers m - 1; none when the PC has none.
std::optional<TypedKey> other_key(int code, int modifiers);

}  // namespace platform::terminal_keys
