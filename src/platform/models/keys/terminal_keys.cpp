#include "platform/models/keys/terminal_keys.h"

#include <string_view>

namespace platform::terminal_keys {
namespace {

// Keys without a character, and their PC scan codes plain and with one modifier held.
enum class Key { up, down, left, right, home, end, page_up, page_down, insert, del };

constexpr ScanCodes kNavigation[] = {
    {0x48, 0x48, 0x8D, 0x98},  // up
    {0x50, 0x50, 0x91, 0xA0},  // down
    {0x4B, 0x4B, 0x73, 0x9B},  // left
    {0x4D, 0x4D, 0x74, 0x9D},  // right
    {0x47, 0x47, 0x77, 0x97},  // home
    {0x4F, 0x4F, 0x75, 0x9F},  // end
    {0x49, 0x49, 0x84, 0x99},  // page up
    {0x51, 0x51, 0x76, 0xA1},  // page down
    {0x52, 0x52, 0x92, 0xA2},  // insert
    {0x53, 0x53, 0x93, 0xA3},  // delete
};

constexpr ScanCodes navigation(Key key) { return kNavigation[static_cast<int>(key)]; }

// The letter keys of the PC keyboard, row by row, with the scan code of each row's first key.
struct KeyRow {
  std::string_view letters;
  std::uint8_t first_scan_code;
};
constexpr KeyRow kLetterRows[] = {{"qwertyuiop", 0x10}, {"asdfghjkl", 0x1E}, {"zxcvbnm", 0x2C}};

}  // namespace

ScanCodes function_key(int n) {
  if (n <= 10) {
    auto k = static_cast<std::uint8_t>(n - 1);
    return {static_cast<std::uint8_t>(0x3B + k), static_cast<std::uint8_t>(0x54 + k),
            static_cast<std::uint8_t>(0x5E + k), static_cast<std::uint8_t>(0x68 + k)};
  }
  return n == 11 ? ScanCodes{0x85, 0x87, 0x89, 0x8B} : ScanCodes{0x86, 0x88, 0x8A, 0x8C};
}

std::uint8_t with_modifiers(const ScanCodes& codes, int modifiers) {
  switch (modifiers) {
    case 0: return codes.plain;
    case kShift: return codes.shift;
    case kAlt: return codes.alt;
    case kCtrl: return codes.ctrl;
    default: return 0;
  }
}

std::uint8_t alt_scan_code(std::uint8_t byte) {
  if (byte >= 'A' && byte <= 'Z') byte = static_cast<std::uint8_t>(byte - 'A' + 'a');
  if (byte >= '1' && byte <= '9') return static_cast<std::uint8_t>(0x78 + (byte - '1'));
  switch (byte) {
    case '0': return 0x81;
    case '-': return 0x82;
    case '=': return 0x83;
    case 0x7F:
    case 0x08: return 0x0E;  // Backspace, whichever code the terminal sends for it
    case '\r': return 0x1C;  // Enter
    default: break;
  }
  for (const KeyRow& row : kLetterRows) {
    std::size_t at = row.letters.find(static_cast<char>(byte));
    if (at != std::string_view::npos) return static_cast<std::uint8_t>(row.first_scan_code + at);
  }
  return 0;
}

// Only the keys with a PC Alt code that a terminal sends with the eighth bit are taken for Alt: a
// lowercase letter, a digit, '-', '=' and Backspace (0x7F, so U+00FF); any other character stays a
// character.
std::uint8_t eighth_bit_alt(char32_t c) {
  if (c < 0xA0 || c > 0xFF) return 0;
  const auto key = static_cast<std::uint8_t>(c - 0x80);
  const bool alt_key = (key >= 'a' && key <= 'z') || (key >= '0' && key <= '9') || key == '-' ||
                       key == '=' || key == 0x7F;
  return alt_key ? alt_scan_code(key) : 0;
}

std::optional<TypedKey> other_key(int code, int modifiers) {
  const bool typing = code == 0x7F || code == 0x08 || code == '\r' || (code >= 0x20 && code < 0x7F);
  if (!typing) return std::nullopt;
  if (modifiers == kAlt) {
    const std::uint8_t scan = alt_scan_code(static_cast<std::uint8_t>(code));
    if (scan == 0) return std::nullopt;
    return TypedKey{scan, true};
  }
  // Shift is already in the character (an 'A', a '!'); with nothing else held it is the key.
  if (modifiers != 0 && modifiers != kShift) return std::nullopt;
  return TypedKey{code == 0x7F ? std::uint8_t{8} : static_cast<std::uint8_t>(code), false};
}

std::optional<NumberedKey> tilde_key(int number) {
  switch (number) {
    case 1:
    case 7: return NumberedKey{navigation(Key::home)};
    case 2: return NumberedKey{navigation(Key::insert)};
    case 3: return NumberedKey{navigation(Key::del)};
    case 4:
    case 8: return NumberedKey{navigation(Key::end)};
    case 5: return NumberedKey{navigation(Key::page_up)};
    case 6: return NumberedKey{navigation(Key::page_down)};
    // Shift+F3..F10 of rxvt and the Linux console, numbered on after F12 with the same gaps.
    // (Shift+F1 and Shift+F2 would be 23 and 24, which are taken for F11 and F12.)
    case 25: return NumberedKey{function_key(3), kShift};
    case 26: return NumberedKey{function_key(4), kShift};
    case 28: return NumberedKey{function_key(5), kShift};
    case 29: return NumberedKey{function_key(6), kShift};
    case 31: return NumberedKey{function_key(7), kShift};
    case 32: return NumberedKey{function_key(8), kShift};
    case 33: return NumberedKey{function_key(9), kShift};
    case 34: return NumberedKey{function_key(10), kShift};
    default: break;
  }
  // F1..F5 are 11..15, F6..F10 17..21, F11 and F12 23 and 24: the gaps are the VT220's.
  if (number >= 11 && number <= 15) return NumberedKey{function_key(number - 10)};
  if (number >= 17 && number <= 21) return NumberedKey{function_key(number - 11)};
  if (number == 23 || number == 24) return NumberedKey{function_key(number - 12)};
  return std::nullopt;
}

std::optional<ScanCodes> letter_key(char final_byte) {
  switch (final_byte) {
    case 'A': return navigation(Key::up);
    case 'B': return navigation(Key::down);
    case 'C': return navigation(Key::right);
    case 'D': return navigation(Key::left);
    case 'H': return navigation(Key::home);
    case 'F': return navigation(Key::end);
    default: break;
  }
  if (final_byte >= 'P' && final_byte <= 'S') return function_key(final_byte - 'P' + 1);
  return std::nullopt;
}

std::optional<ScanCodes> lowercase_arrow(char final_byte) {
  if (final_byte < 'a' || final_byte > 'd') return std::nullopt;
  return letter_key(static_cast<char>(final_byte - 'a' + 'A'));
}

std::optional<ScanCodes> keypad_key(char final_byte) {
  switch (final_byte) {
    case 'p': return navigation(Key::insert);
    case 'q': return navigation(Key::end);
    case 'r': return navigation(Key::down);
    case 's': return navigation(Key::page_down);
    case 't': return navigation(Key::left);
    case 'v': return navigation(Key::right);
    case 'w': return navigation(Key::home);
    case 'x': return navigation(Key::up);
    case 'y': return navigation(Key::page_up);
    case 'n': return navigation(Key::del);
    default: return std::nullopt;
  }
}

std::optional<char> keypad_sign(char final_byte) {
  switch (final_byte) {
    case 'j': return '*';
    case 'k': return '+';
    case 'l': return ',';
    case 'm': return '-';
    case 'o': return '/';
    case 'X': return '=';
    default: return std::nullopt;
  }
}

}  // namespace platform::terminal_keys
