/*
 * Works out what a key press gives on the PC from one constant table, whose rows hold a key's
 * name, its kind and four packed entries: plain, Shift, Ctrl and Alt. Small constexpr builders
 * fill the rows. pc_key_codes finds the row by the key's number, picks one entry by the modifiers
 * and has codes_of unpack it; a keypad key may take a second pass as its cursor key. The name
 * lookups and is_typing_key read the same rows. Nothing here changes at run time, so calls may
 * come in any order.
 */
#include "platform/models/keys/pc_keyboard.h"

namespace platform {
namespace {

// One entry of the BIOS's tables: 0 for no code, a character code, or 0x100 and a scan code.
using Code = std::uint16_t;
// Zero is taken for "no code", so a row cannot hold character 0 as such; Ctrl+2 is therefore
// stored as a scan code.
constexpr Code kNone = 0;
// The step through unsigned char keeps a char above 0x7F from being sign-extended where char is
// signed, which would set the 0x100 bit and turn the character into a scan code.
constexpr Code ch(char c) { return static_cast<Code>(static_cast<unsigned char>(c)); }
constexpr Code code(int c) { return static_cast<Code>(c); }
// The 0x100 bit keeps equal numbers apart: Ctrl+6 is the character 0x1E, stored as 0x01E, while
// Alt+A is the scan code 0x1E, stored as 0x11E.
constexpr Code ext(int scan_code) { return static_cast<Code>(0x100 | scan_code); }

enum class Kind : std::uint8_t {
  letter,  // Caps Lock swaps plain and shifted
  typing,  // prints a character of the layout
  keypad,  // Num Lock, or Shift without it, makes it print; otherwise it is its cursor key
  // Neither lock key affects these, and they count as no typing keys even where they give a
  // character, as Enter and the keypad's signs do.
  other,
};

struct KeyRow {
  std::string_view name;
  Kind kind;
  Code plain, shift, ctrl, alt;
  // Read only for rows of kind keypad; in the others the default has no meaning.
  PhysicalKey cursor_key = PhysicalKey::numpad_5;  // a keypad key without Num Lock
};

// Ctrl gives the letter's place in the alphabet: for 'c', 'c' - 'a' + 1 = 3.
constexpr KeyRow letter(std::string_view name, char lower, int alt_scan_code) {
  return {name,
          Kind::letter,
          ch(lower),
          ch(static_cast<char>(lower - 'a' + 'A')),
          code(lower - 'a' + 1),
          ext(alt_scan_code)};
}
constexpr KeyRow typing(std::string_view name, char plain, char shifted, Code ctrl = kNone,
                        Code alt = kNone) {
  return {name, Kind::typing, ch(plain), ch(shifted), ctrl, alt};
}
constexpr KeyRow other(std::string_view name, Code plain, Code shift, Code ctrl, Code alt) {
  return {name, Kind::other, plain, shift, ctrl, alt};
}
// A cursor key: Shift gives the plain code on the PC.
constexpr KeyRow cursor(std::string_view name, int scan, int ctrl_scan, int alt_scan) {
  return other(name, ext(scan), ext(scan), ext(ctrl_scan), ext(alt_scan));
}
constexpr KeyRow function_key(std::string_view name, int plain, int shift, int ctrl, int alt) {
  return other(name, ext(plain), ext(shift), ext(ctrl), ext(alt));
}
// The three kNone entries are never read, because pc_key_codes settles a keypad row without them.
constexpr KeyRow keypad(std::string_view name, char printed, PhysicalKey cursor_key) {
  return {name, Kind::keypad, ch(printed), kNone, kNone, kNone, cursor_key};
}
// Kind other, not keypad, so the sign prints whatever Num Lock says.
constexpr KeyRow keypad_sign(std::string_view name, char printed) {
  return {name, Kind::other, ch(printed), ch(printed), kNone, kNone};
}

// In the order of PhysicalKey.
constexpr KeyRow kKeys[] = {
    typing("Backquote", '`', '~'),
    typing("Digit1", '1', '!', kNone, ext(0x78)),
    typing("Digit2", '2', '@', ext(0x03), ext(0x79)),  // Ctrl+2 is NUL: a key without a character
    typing("Digit3", '3', '#', kNone, ext(0x7A)),
    typing("Digit4", '4', '$', kNone, ext(0x7B)),
    typing("Digit5", '5', '%', kNone, ext(0x7C)),
    typing("Digit6", '6', '^', code(0x1E), ext(0x7D)),
    typing("Digit7", '7', '&', kNone, ext(0x7E)),
    typing("Digit8", '8', '*', kNone, ext(0x7F)),
    typing("Digit9", '9', '(', kNone, ext(0x80)),
    typing("Digit0", '0', ')', kNone, ext(0x81)),
    typing("Minus", '-', '_', code(0x1F), ext(0x82)),
    typing("Equal", '=', '+', kNone, ext(0x83)),
    letter("KeyQ", 'q', 0x10),
    letter("KeyW", 'w', 0x11),
    letter("KeyE", 'e', 0x12),
    letter("KeyR", 'r', 0x13),
    letter("KeyT", 't', 0x14),
    letter("KeyY", 'y', 0x15),
    letter("KeyU", 'u', 0x16),
    letter("KeyI", 'i', 0x17),
    letter("KeyO", 'o', 0x18),
    letter("KeyP", 'p', 0x19),
    typing("BracketLeft", '[', '{', code(0x1B)),
    typing("BracketRight", ']', '}', code(0x1D)),
    typing("Backslash", '\\', '|', code(0x1C)),
    letter("KeyA", 'a', 0x1E),
    letter("KeyS", 's', 0x1F),
    letter("KeyD", 'd', 0x20),
    letter("KeyF", 'f', 0x21),
    letter("KeyG", 'g', 0x22),
    letter("KeyH", 'h', 0x23),
    letter("KeyJ", 'j', 0x24),
    letter("KeyK", 'k', 0x25),
    letter("KeyL", 'l', 0x26),
    typing("Semicolon", ';', ':'),
    typing("Quote", '\'', '"'),
    letter("KeyZ", 'z', 0x2C),
    letter("KeyX", 'x', 0x2D),
    letter("KeyC", 'c', 0x2E),
    letter("KeyV", 'v', 0x2F),
    letter("KeyB", 'b', 0x30),
    letter("KeyN", 'n', 0x31),
    letter("KeyM", 'm', 0x32),
    typing("Comma", ',', '<'),
    typing("Period", '.', '>'),
    typing("Slash", '/', '?'),
    typing("Space", ' ', ' ', ch(' ')),
    other("Escape", code(27), code(27), code(27), kNone),
    other("Backspace", code(8), code(8), code(127), ext(0x0E)),
    other("Tab", code(9), ext(0x0F), kNone, kNone),
    other("Enter", code(13), code(13), code(10), ext(0x1C)),
    function_key("F1", 0x3B, 0x54, 0x5E, 0x68),
    function_key("F2", 0x3C, 0x55, 0x5F, 0x69),
    function_key("F3", 0x3D, 0x56, 0x60, 0x6A),
    function_key("F4", 0x3E, 0x57, 0x61, 0x6B),
    function_key("F5", 0x3F, 0x58, 0x62, 0x6C),
    function_key("F6", 0x40, 0x59, 0x63, 0x6D),
    function_key("F7", 0x41, 0x5A, 0x64, 0x6E),
    function_key("F8", 0x42, 0x5B, 0x65, 0x6F),
    function_key("F9", 0x43, 0x5C, 0x66, 0x70),
    function_key("F10", 0x44, 0x5D, 0x67, 0x71),
    function_key("F11", 0x85, 0x87, 0x89, 0x8B),
    function_key("F12", 0x86, 0x88, 0x8A, 0x8C),
    cursor("Insert", 0x52, 0x92, 0xA2),
    cursor("Delete", 0x53, 0x93, 0xA3),
    cursor("Home", 0x47, 0x77, 0x97),
    cursor("End", 0x4F, 0x75, 0x9F),
    cursor("PageUp", 0x49, 0x84, 0x99),
    cursor("PageDown", 0x51, 0x76, 0xA1),
    cursor("ArrowUp", 0x48, 0x8D, 0x98),
    cursor("ArrowDown", 0x50, 0x91, 0xA0),
    cursor("ArrowLeft", 0x4B, 0x73, 0x9B),
    cursor("ArrowRight", 0x4D, 0x74, 0x9D),
    keypad("Numpad0", '0', PhysicalKey::insert),
    keypad("Numpad1", '1', PhysicalKey::end),
    keypad("Numpad2", '2', PhysicalKey::arrow_down),
    keypad("Numpad3", '3', PhysicalKey::page_down),
    keypad("Numpad4", '4', PhysicalKey::arrow_left),
    keypad("Numpad5", '5', PhysicalKey::numpad_5),  // no cursor key of its own
    keypad("Numpad6", '6', PhysicalKey::arrow_right),
    keypad("Numpad7", '7', PhysicalKey::home),
    keypad("Numpad8", '8', PhysicalKey::arrow_up),
    keypad("Numpad9", '9', PhysicalKey::page_up),
    keypad("NumpadDecimal", '.', PhysicalKey::del),
    other("NumpadEnter", code(13), code(13), code(10), kNone),
    keypad_sign("NumpadAdd", '+'),
    keypad_sign("NumpadSubtract", '-'),
    keypad_sign("NumpadMultiply", '*'),
    keypad_sign("NumpadDivide", '/'),
};
// Compares the counts only. The order is up to whoever edits the table: a new key needs its row at
// the same position as its enumerator, or the keys between the two places get each other's codes
// and names.
static_assert(std::size(kKeys) == kPhysicalKeyCount, "one row for every key, in order");

const KeyRow& row_of(PhysicalKey key) { return kKeys[static_cast<std::size_t>(key)]; }

// Tests for kNone first, then for the 0x100 bit: 0x11E becomes the two codes 0 and 0x1E, while
// 0x01E becomes the single code 0x1E.
PcKeyCodes codes_of(Code entry) {
  if (entry == kNone) return {};
  if (entry & 0x100) return PcKeyCodes::extended(static_cast<std::uint8_t>(entry & 0xFF));
  return PcKeyCodes::character(static_cast<std::uint8_t>(entry));
}

}  // namespace

PcKeyCodes pc_key_codes(PhysicalKey key, Modifiers modifiers) {
  const KeyRow& row = row_of(key);
  if (row.kind == Kind::keypad) {
    // Alt with the keypad's digits types a character by its number on the PC: not modelled.
    if (modifiers.alt) return {};
    // Shift reverses Num Lock: with both on, or both off, the key is its cursor key.
    bool printing = modifiers.num_lock != modifiers.shift;
    // Ctrl rules out printing even with Num Lock on, so Ctrl with Numpad7 goes on to Ctrl+Home,
    // scan code 0x77.
    if (printing && !modifiers.ctrl) return codes_of(row.plain);
    // Numpad5 names itself as its cursor key; without this return the call below would repeat
    // itself without end.
    if (row.cursor_key == key) return {};
    // Only Ctrl is handed on. Shift has already been used up in choosing between digit and cursor
    // key, and Alt has returned above.
    Modifiers on_cursor_key;
    on_cursor_key.ctrl = modifiers.ctrl;
    return pc_key_codes(row.cursor_key, on_cursor_key);
  }
  // The order decides combinations: Ctrl+Alt+A gives the Alt entry, and an empty Alt entry gives
  // nothing rather than falling back to Ctrl or plain.
  if (modifiers.alt) return codes_of(row.alt);
  if (modifiers.ctrl) return codes_of(row.ctrl);
  bool shifted = modifiers.shift;
  // Caps Lock inverts Shift instead of setting it, so Shift+A with Caps Lock on gives 'a'.
  if (row.kind == Kind::letter && modifiers.caps_lock) shifted = !shifted;
  return codes_of(shifted ? row.shift : row.plain);
}

bool is_typing_key(PhysicalKey key) {
  Kind kind = row_of(key).kind;
  return kind == Kind::letter || kind == Kind::typing;
}

std::string_view physical_key_name(PhysicalKey key) { return row_of(key).name; }

std::optional<PhysicalKey> physical_key_named(std::string_view name) {
  // A row's index is its key's enumerator value, hence the cast. Names must match exactly, case
  // included: "KeyA" is found, "keya" is not.
  for (std::size_t i = 0; i < std::size(kKeys); ++i)
    if (kKeys[i].name == name) return static_cast<PhysicalKey>(i);
  return std::nullopt;
}

}  // namespace platform
