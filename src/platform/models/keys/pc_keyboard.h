// The PC's keyboard by its keys, as they lie on the board, and what the BIOS hands getch for
// each with the modifiers held: one character code, or 0 and a scan code. The layout is the US
// one the BIOS knows. A window or a web page names the key that went down; this table says what
// the PC makes of it. No I/O.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace platform {

// clang-format off
enum class PhysicalKey : std::uint8_t {
  // The typing keys, row by row.
  backquote, digit_1, digit_2, digit_3, digit_4, digit_5, digit_6, digit_7, digit_8, digit_9,
  digit_0, minus, equal,
  key_q, key_w, key_e, key_r, key_t, key_y, key_u, key_i, key_o, key_p, bracket_left,
  bracket_right, backslash,
  key_a, key_s, key_d, key_f, key_g, key_h, key_j, key_k, key_l, semicolon, quote,
  key_z, key_x, key_c, key_v, key_b, key_n, key_m, comma, period, slash,
  space,
  // The keys around them.
  escape, backspace, tab, enter,
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
  // The cursor block.
  insert, del, home, end, page_up, page_down, arrow_up, arrow_down, arrow_left, arrow_right,
  // The numeric keypad.
  numpad_0, numpad_1, numpad_2, numpad_3, numpad_4, numpad_5, numpad_6, numpad_7, numpad_8,
  numpad_9, numpad_decimal, numpad_enter, numpad_add, numpad_subtract, numpad_multiply,
  numpad_divide,
};
// clang-format on
constexpr int kPhysicalKeyCount = static_cast<int>(PhysicalKey::numpad_divide) + 1;

struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool caps_lock = false;
  bool num_lock = false;
};

// What one key press gives getch: nothing, a character code, or 0 and a scan code.
class PcKeyCodes {
 public:
  PcKeyCodes() = default;
  static PcKeyCodes character(std::uint8_t code) { return PcKeyCodes({code, 0}, 1); }
  static PcKeyCodes extended(std::uint8_t scan_code) { return PcKeyCodes({0, scan_code}, 2); }

  std::span<const std::uint8_t> codes() const { return {codes_.data(), count_}; }
  bool empty() const { return count_ == 0; }
  bool operator==(const PcKeyCodes&) const = default;

 private:
  PcKeyCodes(std::array<std::uint8_t, 2> codes, std::size_t count) : codes_(codes), count_(count) {}
  std::array<std::uint8_t, 2> codes_{};
  std::size_t count_ = 0;
};

// The BIOS looks at Alt first, then Ctrl, then Shift; Caps Lock changes only the letters, Num
// Lock (reversed by Shift) only the keypad.
PcKeyCodes pc_key_codes(PhysicalKey key, Modifiers modifiers);

// A typing key prints what the user's own layout puts on it; a window takes that character from
// its text input when neither Ctrl nor Alt is held, and this table's only when none comes.
bool is_typing_key(PhysicalKey key);

// The key's name as web pages know it (KeyboardEvent.code: "KeyA", "Digit1", "ArrowUp", "F1",
// "NumpadEnter"), and the key of a name.
std::string_view physical_key_name(PhysicalKey key);
std::optional<PhysicalKey> physical_key_named(std::string_view name);

}  // namespace platform
