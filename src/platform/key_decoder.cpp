#include "platform/key_decoder.h"

#include <string_view>

#include "platform/cp437.h"

namespace platform {
namespace {

constexpr std::uint8_t kEsc = 0x1B;

// Keys without a character, and their PC scan codes plain and with one modifier held.
// A zero means the PC has no code for that combination, and the key is dropped.
enum class Key { up, down, left, right, home, end, page_up, page_down, insert, del };

struct ScanCodes {
  std::uint8_t plain, shift, ctrl, alt;
};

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

ScanCodes function_key(int n) {  // n = 1..12
  if (n <= 10) {
    auto k = static_cast<std::uint8_t>(n - 1);
    return {static_cast<std::uint8_t>(0x3B + k), static_cast<std::uint8_t>(0x54 + k),
            static_cast<std::uint8_t>(0x5E + k), static_cast<std::uint8_t>(0x68 + k)};
  }
  return n == 11 ? ScanCodes{0x85, 0x87, 0x89, 0x8B} : ScanCodes{0x86, 0x88, 0x8A, 0x8C};
}

// Terminals send modifiers as 1 + (Shift 1 | Alt 2 | Ctrl 4); the PC knows one at a time.
std::uint8_t with_modifier(const ScanCodes& codes, int modifier) {
  switch (modifier) {
    case 1: return codes.plain;
    case 2: return codes.shift;
    case 3: return codes.alt;
    case 5: return codes.ctrl;
    default: return 0;
  }
}

// The letter keys of the PC keyboard, row by row, with the scan code of each row's first key.
struct KeyRow {
  std::string_view letters;
  std::uint8_t first_scan_code;
};
constexpr KeyRow kLetterRows[] = {{"qwertyuiop", 0x10}, {"asdfghjkl", 0x1E}, {"zxcvbnm", 0x2C}};

std::uint8_t alt_scan_code(std::uint8_t byte) {
  if (byte >= 'A' && byte <= 'Z') byte = static_cast<std::uint8_t>(byte - 'A' + 'a');
  if (byte >= '1' && byte <= '9') return static_cast<std::uint8_t>(0x78 + (byte - '1'));
  if (byte == '0') return 0x81;
  for (const KeyRow& row : kLetterRows) {
    std::size_t at = row.letters.find(static_cast<char>(byte));
    if (at != std::string_view::npos) return static_cast<std::uint8_t>(row.first_scan_code + at);
  }
  return 0;
}

// Up to two numbers separated by ';', as in "1;5"; none if the parameters are anything else
// (private markers, intermediates, more numbers).
struct Params {
  int first = 1;
  int second = 1;
  int count = 0;
};

std::optional<Params> parse_params(const std::uint8_t* bytes, std::size_t n) {
  Params p;
  int values[2] = {-1, -1};
  int slot = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t b = bytes[i];
    if (b == ';') {
      if (++slot == 2) return std::nullopt;
    } else if (b >= '0' && b <= '9') {
      int v = values[slot] < 0 ? 0 : values[slot];
      if (v > 999) return std::nullopt;
      values[slot] = v * 10 + (b - '0');
    } else {
      return std::nullopt;
    }
  }
  p.count = n == 0 ? 0 : slot + 1;
  if (values[0] >= 0) p.first = values[0];
  if (values[1] >= 0) p.second = values[1];
  return p;
}

std::optional<ScanCodes> tilde_key(int number) {
  switch (number) {
    case 1:
    case 7: return kNavigation[static_cast<int>(Key::home)];
    case 2: return kNavigation[static_cast<int>(Key::insert)];
    case 3: return kNavigation[static_cast<int>(Key::del)];
    case 4:
    case 8: return kNavigation[static_cast<int>(Key::end)];
    case 5: return kNavigation[static_cast<int>(Key::page_up)];
    case 6: return kNavigation[static_cast<int>(Key::page_down)];
    default: break;
  }
  // F1..F5 are 11..15, F6..F10 17..21, F11 and F12 23 and 24: the gaps are the VT220's.
  if (number >= 11 && number <= 15) return function_key(number - 10);
  if (number >= 17 && number <= 21) return function_key(number - 11);
  if (number == 23 || number == 24) return function_key(number - 12);
  return std::nullopt;
}

// Final bytes shared by CSI and SS3: cursor keys, Home, End and F1..F4.
std::optional<ScanCodes> letter_key(std::uint8_t final_byte) {
  switch (final_byte) {
    case 'A': return kNavigation[static_cast<int>(Key::up)];
    case 'B': return kNavigation[static_cast<int>(Key::down)];
    case 'C': return kNavigation[static_cast<int>(Key::right)];
    case 'D': return kNavigation[static_cast<int>(Key::left)];
    case 'H': return kNavigation[static_cast<int>(Key::home)];
    case 'F': return kNavigation[static_cast<int>(Key::end)];
    default: break;
  }
  if (final_byte >= 'P' && final_byte <= 'S') return function_key(final_byte - 'P' + 1);
  return std::nullopt;
}

}  // namespace

void KeyDecoder::feed(std::span<const std::uint8_t> bytes, std::int64_t now_ms) {
  for (std::uint8_t b : bytes) feed(b, now_ms);
}

void KeyDecoder::feed(std::uint8_t byte, std::int64_t now_ms) {
  expire(now_ms);  // a byte after a long pause does not continue what came before it
  last_byte_ms_ = now_ms;
  switch (state_) {
    case State::ground: ground(byte); break;
    case State::escape: escape(byte); break;
    case State::csi: csi(byte); break;
    case State::csi_bracket:
      if (byte == kEsc) {
        start_sequence(State::escape);
      } else if (byte >= 0x40 && byte <= 0x7E) {
        // The Linux console's F1..F5: CSI [ A .. CSI [ E.
        if (byte >= 'A' && byte <= 'E') emit_scan(function_key(byte - 'A' + 1).plain);
        state_ = State::ground;
      } else {
        state_ = State::ground;
        ground(byte);
      }
      break;
    case State::mouse:
      if (--mouse_bytes_left_ == 0) state_ = State::ground;
      break;
    case State::ss3: ss3(byte); break;
    case State::apc:
      if (byte == kEsc) {
        state_ = State::apc_escape;
      } else if (byte == 0x18 || byte == 0x1A) {
        state_ = State::ground;  // CAN, SUB cancel it
      }
      break;
    case State::apc_escape:
      if (byte == '\\') {
        state_ = State::ground;  // string terminator
      } else {
        state_ = State::escape;  // an Esc inside a string ends it and starts a new sequence
        escape(byte);
      }
      break;
    case State::utf8: utf8(byte); break;
  }
}

std::optional<std::int64_t> KeyDecoder::expiry_ms() const {
  switch (state_) {
    case State::ground: return std::nullopt;
    case State::apc:
    case State::apc_escape: return last_byte_ms_ + kStringPauseMs;
    default: return last_byte_ms_ + kEscPauseMs;
  }
}

void KeyDecoder::expire(std::int64_t now_ms) {
  auto deadline = expiry_ms();
  if (!deadline || now_ms < *deadline) return;
  if (state_ == State::escape) emit(kEsc);
  if (state_ == State::ss3 && param_count_ == 0) emit_scan(alt_scan_code('o'));
  state_ = State::ground;
}

std::optional<std::uint8_t> KeyDecoder::next_code() {
  if (codes_.empty()) return std::nullopt;
  std::uint8_t code = codes_.front();
  codes_.pop_front();
  return code;
}

void KeyDecoder::start_sequence(State state) {
  state_ = state;
  param_count_ = 0;
  params_overflowed_ = false;
}

bool KeyDecoder::collect(std::uint8_t byte) {
  if (param_count_ < params_.size()) {
    params_[param_count_++] = byte;
    return true;
  }
  params_overflowed_ = true;
  return false;
}

void KeyDecoder::ground(std::uint8_t byte) {
  if (byte == kEsc) {
    start_sequence(State::escape);
  } else if (byte == 0x7F || byte == 0x08) {
    emit(8);  // Backspace, whichever code the terminal sends for it
  } else if (byte == 0x00) {
    emit_scan(0x03);  // Ctrl+@ (Ctrl+Space, Ctrl+2) is a key without a character on the PC
  } else if (byte < 0x80) {
    emit(byte);
  } else {
    utf8_discard_ = false;
    utf8(byte);
  }
}

void KeyDecoder::escape(std::uint8_t byte) {
  if (byte == '[') {
    start_sequence(State::csi);
  } else if (byte == 'O') {
    start_sequence(State::ss3);
  } else if (byte == '_') {
    state_ = State::apc;
  } else if (byte == kEsc) {
    emit(kEsc);  // Esc pressed twice: the first one was the Esc key
    start_sequence(State::escape);
  } else if (byte == '\t') {
    emit_scan(0x0F);  // Shift+Tab on the Linux console
    state_ = State::ground;
  } else if (byte >= 0x20 && byte < 0x7F) {
    alt_key(byte);
    state_ = State::ground;
  } else if (byte >= 0x80) {
    utf8_discard_ = true;  // Alt with a non-ASCII character: no PC key
    state_ = State::ground;
    utf8(byte);
  } else {
    state_ = State::ground;  // Alt with a control key: no PC key
  }
}

void KeyDecoder::alt_key(std::uint8_t byte) {
  if (std::uint8_t scan = alt_scan_code(byte)) emit_scan(scan);
}

void KeyDecoder::csi(std::uint8_t byte) {
  if (param_count_ == 0 && !params_overflowed_ && byte == '[') {
    state_ = State::csi_bracket;
  } else if (param_count_ == 0 && !params_overflowed_ && byte == 'M') {
    state_ = State::mouse;  // an old-style mouse report: three bytes follow
    mouse_bytes_left_ = 3;
  } else if (byte >= 0x20 && byte <= 0x3F) {
    collect(byte);
  } else if (byte >= 0x40 && byte <= 0x7E) {
    state_ = State::ground;
    finish_csi(byte);
  } else if (byte == kEsc) {
    start_sequence(State::escape);
  } else {
    state_ = State::ground;  // broken sequence: dropped, and the byte taken on its own
    ground(byte);
  }
}

void KeyDecoder::ss3(std::uint8_t byte) {
  if (byte >= 0x30 && byte <= 0x3F) {
    collect(byte);
  } else if (byte >= 0x40 && byte <= 0x7E) {
    state_ = State::ground;
    finish_ss3(byte);
  } else if (byte == kEsc) {
    start_sequence(State::escape);
  } else {
    state_ = State::ground;
    ground(byte);
  }
}

void KeyDecoder::finish_csi(std::uint8_t final_byte) {
  if (params_overflowed_) return;
  auto params = parse_params(params_.data(), param_count_);
  if (!params) return;  // replies, mouse reports, focus events: swallowed
  if (final_byte == 'Z') {
    if (params->count == 0) emit_scan(0x0F);  // Shift+Tab
    return;
  }
  std::optional<ScanCodes> key;
  int modifier = params->second;
  if (final_byte == '~') {
    key = tilde_key(params->first);
  } else if (params->count == 0 || params->first == 1) {
    key = letter_key(final_byte);
  }
  if (!key) return;
  if (std::uint8_t scan = with_modifier(*key, modifier)) emit_scan(scan);
}

void KeyDecoder::finish_ss3(std::uint8_t final_byte) {
  if (params_overflowed_) return;
  auto params = parse_params(params_.data(), param_count_);
  if (!params) return;
  if (final_byte == 'M') {
    if (params->count == 0) emit(13);  // keypad Enter in application mode
    return;
  }
  auto key = letter_key(final_byte);
  if (!key) return;
  // Old terminals put the modifier straight after the O: ESC O 5 P.
  int modifier = params->count == 2 ? params->second : params->first;
  if (std::uint8_t scan = with_modifier(*key, modifier)) emit_scan(scan);
}

void KeyDecoder::utf8(std::uint8_t byte) {
  if (state_ != State::utf8) {
    if (byte >= 0xC2 && byte <= 0xDF) {
      utf8_value_ = byte & 0x1F;
      utf8_length_ = 2;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      utf8_value_ = byte & 0x0F;
      utf8_length_ = 3;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      utf8_value_ = byte & 0x07;
      utf8_length_ = 4;
    } else {
      return;  // a byte that cannot start a character
    }
    utf8_bytes_left_ = utf8_length_ - 1;
    state_ = State::utf8;
    return;
  }
  if ((byte & 0xC0) != 0x80) {
    state_ = State::ground;  // the character broke off: dropped
    ground(byte);
    return;
  }
  utf8_value_ = (utf8_value_ << 6) | (byte & 0x3F);
  if (--utf8_bytes_left_ > 0) return;
  state_ = State::ground;
  bool well_formed = (utf8_length_ == 2) ||
                     (utf8_length_ == 3 && utf8_value_ >= 0x800 &&
                      (utf8_value_ < 0xD800 || utf8_value_ > 0xDFFF)) ||
                     (utf8_length_ == 4 && utf8_value_ >= 0x10000 && utf8_value_ <= 0x10FFFF);
  if (!well_formed || utf8_discard_) return;
  if (auto code = unicode_to_cp437(utf8_value_)) emit(*code);
}

}  // namespace platform
