// The PC's keyboard by its keys: every key with each modifier against what the terminal's decoder
// makes of the bytes xterm sends for the same key, and the PC's own rules beyond that.
#include "platform/models/keys/pc_keyboard.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/models/keys/key_decoder.h"

namespace platform {
namespace {

using Codes = std::vector<int>;

// Copied into a vector so that results compare with == and gtest can print them.
Codes codes_of(PhysicalKey key, Modifiers modifiers) {
  PcKeyCodes pc = pc_key_codes(key, modifiers);
  return {pc.codes().begin(), pc.codes().end()};
}

// Gives the decoder's codes for one key press. An extended key comes out as two codes, 0 and then
// its scan code.
Codes decoded(const std::string& bytes) {
  KeyDecoder decoder;
  decoder.feed(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), 0);
  // A lone Esc could be the start of a longer sequence, so the decoder is told that much time has
  // passed and gives it up as the Esc key.
  decoder.expire(10'000);
  Codes codes;
  while (auto code = decoder.next_code()) codes.push_back(*code);
  return codes;
}

// The order matters: the values index held_name in the test below.
enum class Held { none, shift, ctrl, alt };

// What xterm sends for a key of the US layout, or nothing when it sends the same as for another
// combination (Ctrl+1 sends 1) and so the terminal cannot say which key it was: the PC has no
// code for those. The keypad is left to the rules below.
std::optional<std::string> xterm_bytes(PhysicalKey key, Held held) {
  // The position in both strings is the key's value in PhysicalKey, so the enum has to start with
  // these 48 keys in this order, ending with space. Key 13, for example, is q, or Q with Shift.
  const std::string keys = "`1234567890-=qwertyuiop[]\\asdfghjkl;'zxcvbnm,./ ";
  const std::string shifted = "~!@#$%^&*()_+QWERTYUIOP{}|ASDFGHJKL:\"ZXCVBNM<>? ";
  const auto k = static_cast<std::size_t>(key);
  // xterm's modifier parameter is 1 plus 1 for Shift, 2 for Alt and 4 for Ctrl.
  const int modifier = held == Held::shift ? 2 : held == Held::alt ? 3 : held == Held::ctrl ? 5 : 1;
  const std::string csi = "\x1b[";
  if (k < keys.size()) {
    char plain = keys[k];
    switch (held) {
      case Held::none: return std::string(1, plain);
      case Held::shift: return std::string(1, shifted[k]);
      case Held::alt: return "\x1b" + std::string(1, plain);
      case Held::ctrl:
        // Ctrl+C gives 'c' - 'a' + 1 = 3.
        if (plain >= 'a' && plain <= 'z') return std::string(1, static_cast<char>(plain - 'a' + 1));
        // Ctrl+[ gives 0x5B - 0x40 = 0x1B, the same byte as Esc; the other two give 0x1C and 0x1D.
        if (plain == '[' || plain == '\\' || plain == ']')
          return std::string(1, static_cast<char>(plain - '@'));
        // The length is given because a string made from the literal "\0" would be empty.
        // Ctrl+Space never gets this far in the test, being listed in kPcOnly.
        if (plain == '2' || plain == ' ') return std::string(1, '\0');
        if (plain == '6') return "\x1e";
        if (plain == '-') return "\x1f";
        return std::nullopt;
    }
  }
  // Without a modifier a key sends its plain form; with one it sends the number, the modifier and
  // the final byte. Shift+F1 is ESC [1;2P and Ctrl+Delete is ESC [3;5~.
  auto with_modifier = [&](const std::string& plain, const std::string& number, char final_byte) {
    return modifier == 1 ? plain : csi + number + ";" + std::to_string(modifier) + final_byte;
  };
  auto tilde = [&](int number) {
    return with_modifier(csi + std::to_string(number) + "~", std::to_string(number), '~');
  };
  switch (key) {
    case PhysicalKey::escape:
      if (held == Held::alt) return std::nullopt;  // Esc twice
      return "\x1b";
    case PhysicalKey::backspace:
      if (held == Held::ctrl) return "\x08";
      if (held == Held::alt) return "\x1b\x7f";
      return "\x7f";
    case PhysicalKey::tab:
      if (held == Held::shift) return csi + "Z";
      if (held == Held::none) return "\t";
      return std::nullopt;  // Ctrl+Tab is Tab; Alt+Tab is the Linux console's Shift+Tab
    case PhysicalKey::enter: return held == Held::alt ? "\x1b\r" : "\r";
    default: break;
  }
  // Needs f1 to f12 to be consecutive in the enum, as the number is worked out from the distance
  // to f1.
  if (key >= PhysicalKey::f1 && key <= PhysicalKey::f12) {
    int n = static_cast<int>(key) - static_cast<int>(PhysicalKey::f1) + 1;
    // F1 to F4 end in P to S. Plain they start with ESC O, but with a modifier they take the ESC [
    // form with 1 as the number.
    if (n <= 4) {
      char final_byte = static_cast<char>('P' + n - 1);
      return with_modifier("\x1bO" + std::string(1, final_byte), "1", final_byte);
    }
    // A table is needed because the numbers skip 16 and 22: F5 is 15, F6 is 17 and F11 is 23.
    const int numbers[] = {15, 17, 18, 19, 20, 21, 23, 24};
    return tilde(numbers[n - 5]);
  }
  // These keys have no number in their plain form, so a modifier brings in a 1: Up is ESC [A and
  // Alt+Up is ESC [1;3A.
  auto letter_key = [&](char final_byte) {
    return with_modifier(csi + std::string(1, final_byte), "1", final_byte);
  };
  switch (key) {
    case PhysicalKey::insert: return tilde(2);
    case PhysicalKey::del: return tilde(3);
    case PhysicalKey::page_up: return tilde(5);
    case PhysicalKey::page_down: return tilde(6);
    case PhysicalKey::home: return letter_key('H');
    case PhysicalKey::end: return letter_key('F');
    case PhysicalKey::arrow_up: return letter_key('A');
    case PhysicalKey::arrow_down: return letter_key('B');
    case PhysicalKey::arrow_right: return letter_key('C');
    case PhysicalKey::arrow_left: return letter_key('D');
    default: return std::nullopt;  // the keypad: below
  }
}

// Where the PC says more than a terminal can: these keys send the same bytes as others there.
struct PcOnly {
  PhysicalKey key;
  Held held;
  Codes codes;
};
const PcOnly kPcOnly[] = {
    {PhysicalKey::space, Held::ctrl, {' '}},      // the terminal sends NUL, as for Ctrl+2
    {PhysicalKey::enter, Held::ctrl, {10}},       // the terminal sends CR
    {PhysicalKey::backspace, Held::ctrl, {127}},  // the terminal sends BS
    {PhysicalKey::minus, Held::alt, {0, 0x82}},   // the terminal's decoder knows no Alt+-
    {PhysicalKey::equal, Held::alt, {0, 0x83}},   // nor Alt+=
};

Modifiers modifiers_of(Held held) {
  Modifiers m;
  m.shift = held == Held::shift;
  m.ctrl = held == Held::ctrl;
  m.alt = held == Held::alt;
  return m;
}

// Compares each key before the keypad in four ways. A combination listed in kPcOnly must give the
// codes there, one with xterm bytes must give what the decoder makes of them, and the rest must
// give nothing. The loop's bound relies on the keypad coming after these keys in the enum.
TEST(PcKeyboard, EveryKeyGivesWhatTheTerminalsDecoderGives) {
  int compared = 0;
  for (int k = 0; k < static_cast<int>(PhysicalKey::numpad_0); ++k) {
    auto key = static_cast<PhysicalKey>(k);
    for (Held held : {Held::none, Held::shift, Held::ctrl, Held::alt}) {
      const char* held_name[] = {"", "Shift+", "Ctrl+", "Alt+"};
      std::string what = held_name[static_cast<int>(held)] + std::string(physical_key_name(key));
      Codes ours = codes_of(key, modifiers_of(held));
      bool pc_only = false;
      for (const PcOnly& exception : kPcOnly) {
        // Both the key and the modifier must match: Alt+- is an exception, while Ctrl+- still goes
        // through the decoder.
        if (exception.key != key || exception.held != held) continue;
        EXPECT_EQ(ours, exception.codes) << what;
        pc_only = true;
      }
      if (pc_only) continue;
      if (auto bytes = xterm_bytes(key, held)) {
        EXPECT_EQ(ours, decoded(*bytes)) << what;
        ++compared;
      } else {
        // No bytes from xterm_bytes is itself an expectation: Ctrl+1, for one, must give no code
        // at all.
        EXPECT_EQ(ours, Codes{}) << what;
      }
    }
  }
  // Keeps the test from passing with little compared, should xterm_bytes come to return nothing
  // for many keys.
  EXPECT_GT(compared, 200) << "the typing keys and the keys around them, four ways each";
}

// The name becomes part of the gtest name, so it must be unique and made of letters, digits and
// underscores. Empty codes mean that the key gives nothing.
struct RuleCase {
  const char* name;
  PhysicalKey key;
  Modifiers modifiers;
  Codes codes;
};

constexpr Modifiers kShift{.shift = true};
constexpr Modifiers kCtrl{.ctrl = true};
constexpr Modifiers kCapsLock{.caps_lock = true};
constexpr Modifiers kNumLock{.num_lock = true};

class PcKeyboardRules : public testing::TestWithParam<RuleCase> {};

TEST_P(PcKeyboardRules, GiveTheBiosCodes) {
  EXPECT_EQ(codes_of(GetParam().key, GetParam().modifiers), GetParam().codes);
}

// Alt wins over Ctrl, and Ctrl over Shift. Caps Lock reverses Shift for letters alone, so both
// together give 'a' and a digit stays a digit. On the keypad digits Shift reverses Num Lock: 8
// gives '8' with Num Lock on, and the cursor code 0, 0x48 with both or neither.
INSTANTIATE_TEST_SUITE_P(
    Cases, PcKeyboardRules,
    testing::Values(
        RuleCase{"ctrl_c_is_a_key", PhysicalKey::key_c, kCtrl, {3}},
        RuleCase{"caps_lock_capitals", PhysicalKey::key_a, kCapsLock, {'A'}},
        RuleCase{
            "caps_lock_and_shift", PhysicalKey::key_a, {.shift = true, .caps_lock = true}, {'a'}},
        RuleCase{"caps_lock_leaves_digits", PhysicalKey::digit_1, kCapsLock, {'1'}},
        RuleCase{"caps_lock_leaves_punctuation", PhysicalKey::semicolon, kCapsLock, {';'}},
        RuleCase{
            "caps_lock_ctrl_letter", PhysicalKey::key_z, {.ctrl = true, .caps_lock = true}, {26}},
        RuleCase{"ctrl_before_shift", PhysicalKey::key_a, {.shift = true, .ctrl = true}, {1}},
        RuleCase{"alt_before_ctrl", PhysicalKey::key_a, {.ctrl = true, .alt = true}, {0, 0x1E}},
        RuleCase{"alt_before_shift", PhysicalKey::f1, {.shift = true, .alt = true}, {0, 0x68}},
        RuleCase{"alt_n", PhysicalKey::key_n, {.alt = true}, {0, 0x31}},
        RuleCase{"alt_m", PhysicalKey::key_m, {.alt = true}, {0, 0x32}},
        RuleCase{"keypad_num_lock", PhysicalKey::numpad_8, kNumLock, {'8'}},
        RuleCase{"keypad_cursor", PhysicalKey::numpad_8, {}, {0, 0x48}},
        RuleCase{"keypad_shift_reverses_num_lock",
                 PhysicalKey::numpad_8,
                 {.shift = true, .num_lock = true},
                 {0, 0x48}},
        RuleCase{"keypad_shift_without_num_lock", PhysicalKey::numpad_7, kShift, {'7'}},
        RuleCase{"keypad_ctrl", PhysicalKey::numpad_4, {.ctrl = true, .num_lock = true}, {0, 0x73}},
        RuleCase{"keypad_alt", PhysicalKey::numpad_4, {.alt = true}, {}},
        RuleCase{"keypad_five_without_num_lock", PhysicalKey::numpad_5, {}, {}},
        RuleCase{"keypad_point_is_delete", PhysicalKey::numpad_decimal, {}, {0, 0x53}},
        RuleCase{"keypad_point", PhysicalKey::numpad_decimal, kNumLock, {'.'}},
        RuleCase{"keypad_zero_is_insert", PhysicalKey::numpad_0, {}, {0, 0x52}},
        RuleCase{"keypad_enter", PhysicalKey::numpad_enter, {}, {13}},
        RuleCase{"keypad_plus", PhysicalKey::numpad_add, {}, {'+'}},
        RuleCase{"keypad_divide", PhysicalKey::numpad_divide, kNumLock, {'/'}},
        RuleCase{"keypad_ctrl_sign", PhysicalKey::numpad_multiply, kCtrl, {}}),
    [](const testing::TestParamInfo<RuleCase>& info) { return info.param.name; });

// The loop proves that no two keys share a name and that each name leads back to its key. That
// would hold for any consistent naming, so the fixed names after it pin the spelling.
TEST(PcKeyboard, EveryKeyHasTheWebsNameAndBack) {
  std::set<std::string> names;
  for (int k = 0; k < kPhysicalKeyCount; ++k) {
    auto key = static_cast<PhysicalKey>(k);
    std::string_view name = physical_key_name(key);
    EXPECT_TRUE(names.insert(std::string(name)).second) << name << " twice";
    EXPECT_EQ(physical_key_named(name), key) << name;
  }
  EXPECT_EQ(physical_key_named("KeyA"), PhysicalKey::key_a);
  EXPECT_EQ(physical_key_named("Digit0"), PhysicalKey::digit_0);
  EXPECT_EQ(physical_key_named("ArrowLeft"), PhysicalKey::arrow_left);
  EXPECT_EQ(physical_key_named("Delete"), PhysicalKey::del);
  EXPECT_EQ(physical_key_named("NumpadEnter"), PhysicalKey::numpad_enter);
  EXPECT_EQ(physical_key_named("Backquote"), PhysicalKey::backquote);
  // The match is exact, in case and in length. ShiftLeft is a name the web has, but modifiers are
  // not keys here: they arrive in Modifiers.
  for (const char* unknown : {"", "keya", "ShiftLeft", "F13", "KeyA "})
    EXPECT_EQ(physical_key_named(unknown), std::nullopt) << unknown;
}

TEST(PcKeyboard, TheTypingKeysAreTheLayoutsOwn) {
  for (int k = 0; k < kPhysicalKeyCount; ++k) {
    auto key = static_cast<PhysicalKey>(k);
    // Space must stay the last typing key in the enum; a key added before it would also shift the
    // strings in xterm_bytes.
    EXPECT_EQ(is_typing_key(key), key <= PhysicalKey::space) << physical_key_name(key);
  }
}

}  // namespace
}  // namespace platform
