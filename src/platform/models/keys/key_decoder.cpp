#include "platform/models/keys/key_decoder.h"

#include <string_view>

#include "platform/models/text/cp437.h"

namespace platform {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kBel = 0x07;
constexpr std::uint8_t kCan = 0x18;
constexpr std::uint8_t kSub = 0x1A;
// The 8-bit forms of the introducers and of the string terminator (C1 controls). A terminal sends
// them as single bytes, or in UTF-8 as the characters U+0080..U+009F.
constexpr char32_t kSs3 = 0x8F;
constexpr char32_t kDcs = 0x90;
constexpr char32_t kSos = 0x98;
constexpr char32_t kCsi = 0x9B;
constexpr std::uint8_t kSt = 0x9C;
constexpr char32_t kOsc = 0x9D;
constexpr char32_t kPm = 0x9E;
constexpr char32_t kApc = 0x9F;

// Modifiers as terminals count them: a sequence carries 1 + the sum of those held.
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;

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

constexpr ScanCodes navigation(Key key) { return kNavigation[static_cast<int>(key)]; }

ScanCodes function_key(int n) {  // n = 1..12
  if (n <= 10) {
    auto k = static_cast<std::uint8_t>(n - 1);
    return {static_cast<std::uint8_t>(0x3B + k), static_cast<std::uint8_t>(0x54 + k),
            static_cast<std::uint8_t>(0x5E + k), static_cast<std::uint8_t>(0x68 + k)};
  }
  return n == 11 ? ScanCodes{0x85, 0x87, 0x89, 0x8B} : ScanCodes{0x86, 0x88, 0x8A, 0x8C};
}

// The PC knows one modifier at a time.
std::uint8_t with_modifiers(const ScanCodes& codes, int modifiers) {
  switch (modifiers) {
    case 0: return codes.plain;
    case kShift: return codes.shift;
    case kAlt: return codes.alt;
    case kCtrl: return codes.ctrl;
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

// A terminal that sets the eighth bit for Alt sends Alt+n as U+00EE (î). Only a lowercase letter
// or a digit with the eighth bit is taken for Alt, as those are the keys with a PC Alt code; any
// other character stays a character.
std::uint8_t eighth_bit_alt(char32_t c) {
  char32_t key = c - 0x80;
  bool alt_key = (c >= 0x80) && ((key >= 'a' && key <= 'z') || (key >= '0' && key <= '9'));
  return alt_key ? alt_scan_code(static_cast<std::uint8_t>(key)) : 0;
}

// Up to two numbers separated by ';', as in "1;5"; none if the parameters are anything else
// (private markers, intermediates, more numbers).
struct Params {
  int first = 1;
  int second = 1;
  int count = 0;
};

std::optional<Params> parse_params(std::string_view bytes) {
  Params p;
  int values[2] = {-1, -1};
  int slot = 0;
  for (char b : bytes) {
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
  p.count = bytes.empty() ? 0 : slot + 1;
  if (values[0] >= 0) p.first = values[0];
  if (values[1] >= 0) p.second = values[1];
  return p;
}

bool is_lone_number(std::string_view bytes) {
  if (bytes.empty()) return false;
  for (char b : bytes)
    if (b < '0' || b > '9') return false;
  return true;
}

// A key named by a number, and the modifiers it carries of itself.
struct NumberedKey {
  ScanCodes codes;
  int modifiers = 0;
};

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

// Final bytes shared by CSI and SS3: cursor keys, Home, End and F1..F4.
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

// rxvt's arrows with a modifier end in a lowercase letter: a b c d for up, down, right, left.
std::optional<ScanCodes> lowercase_arrow(char final_byte) {
  if (final_byte < 'a' || final_byte > 'd') return std::nullopt;
  return letter_key(static_cast<char>(final_byte - 'a' + 'A'));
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
    case State::escape_escape: escape_escape(byte); break;
    case State::csi: csi(byte); break;
    case State::csi_bracket: csi_bracket(byte); break;
    case State::mouse:
      if (--mouse_bytes_left_ == 0) state_ = State::ground;
      break;
    case State::ss3: ss3(byte); break;
    case State::string_start: string_start(byte); break;
    case State::string: in_string(byte); break;
    case State::string_escape: in_string_escape(byte); break;
    case State::utf8: utf8(byte); break;
  }
}

std::optional<std::int64_t> KeyDecoder::expiry_ms() const {
  switch (state_) {
    case State::ground: return std::nullopt;
    // After an Esc in a string the string pause too: a reply split over a slow link between
    // Esc and backslash still ends whole.
    case State::string:
    case State::string_escape: return last_byte_ms_ + kStringPauseMs;
    default: return last_byte_ms_ + kEscPauseMs;
  }
}

void KeyDecoder::expire(std::int64_t now_ms) {
  auto deadline = expiry_ms();
  if (!deadline || now_ms < *deadline) return;
  const bool nothing_after_introducer =
      text_.empty() &&
      (state_ == State::csi || state_ == State::ss3 || state_ == State::string_start);
  switch (state_) {
    case State::escape: emit(kEsc); break;
    case State::string_escape: finish_string(); break;  // rxvt's bare Esc at the end of a reply
    case State::escape_escape:
      emit(kEsc);
      emit(kEsc);
      break;
    case State::utf8:
      // A lone byte with the eighth bit set, that UTF-8 would have continued: Alt with a key.
      if (utf8_bytes_left_ == utf8_length_ - 1 && !utf8_discard_)
        emit_scan(eighth_bit_alt(utf8_lead_));
      break;
    default:
      // An introducer followed by the terminal's quiet was a key typed with Alt: Esc P is
      // Alt+P, not a string. With an Esc before it, that Esc was the Esc key.
      if (nothing_after_introducer) {
        if (alt_) emit(kEsc);
        if (alone_alt_byte_ != 0) emit_scan(alt_scan_code(alone_alt_byte_));
      }
      break;  // anything else half-received is dropped
  }
  state_ = State::ground;
}

std::optional<std::uint8_t> KeyDecoder::next_code() {
  if (codes_.empty()) return std::nullopt;
  std::uint8_t code = codes_.front();
  codes_.pop_front();
  return code;
}

std::optional<TerminalReply> KeyDecoder::next_reply() {
  if (replies_.empty()) return std::nullopt;
  TerminalReply reply = std::move(replies_.front());
  replies_.pop_front();
  return reply;
}

void KeyDecoder::start_sequence(State state, bool alt, std::uint8_t alone_alt_byte) {
  state_ = state;
  alt_ = alt;
  alone_alt_byte_ = alone_alt_byte;
  text_.clear();
  text_cut_ = false;
}

void KeyDecoder::start_string(TerminalReply::Kind kind, std::uint8_t alone_alt_byte) {
  start_sequence(State::string_start, false, alone_alt_byte);
  string_kind_ = kind;
  string_continuations_ = 0;
  string_after_c2_ = false;
}

void KeyDecoder::collect(std::uint8_t byte) {
  if (text_.size() < TerminalReply::kMaxTextBytes) {
    text_ += static_cast<char>(byte);
  } else {
    text_cut_ = true;
  }
}

void KeyDecoder::ground(std::uint8_t byte) {
  if (byte == kEsc) {
    state_ = State::escape;
  } else if (byte == 0x7F || byte == 0x08) {
    emit(8);  // Backspace, whichever code the terminal sends for it
  } else if (byte == 0x00) {
    emit_scan(0x03);  // Ctrl+@ (Ctrl+Space, Ctrl+2) is a key without a character on the PC
  } else if (byte < 0x80) {
    emit(byte);
  } else if (byte <= 0x9F) {
    c1_control(byte);  // not UTF-8: the 8-bit form of a control
  } else {
    utf8_discard_ = false;
    utf8(byte);
  }
}

void KeyDecoder::c1_control(char32_t code) {
  switch (code) {
    case kCsi: start_sequence(State::csi, false, 0); break;
    case kSs3: start_sequence(State::ss3, false, 0); break;
    case kDcs: start_string(TerminalReply::Kind::dcs, 0); break;
    case kSos: start_string(TerminalReply::Kind::sos, 0); break;
    case kOsc: start_string(TerminalReply::Kind::osc, 0); break;
    case kPm: start_string(TerminalReply::Kind::pm, 0); break;
    case kApc: start_string(TerminalReply::Kind::apc, 0); break;
    default: state_ = State::ground; break;  // other C1 controls, a stray ST among them: nothing
  }
}

void KeyDecoder::escape(std::uint8_t byte) {
  switch (byte) {
    case '[': start_sequence(State::csi, false, byte); return;
    case 'O': start_sequence(State::ss3, false, byte); return;
    case 'P': start_string(TerminalReply::Kind::dcs, byte); return;
    case 'X': start_string(TerminalReply::Kind::sos, byte); return;
    case ']': start_string(TerminalReply::Kind::osc, byte); return;
    case '^': start_string(TerminalReply::Kind::pm, byte); return;
    case '_': start_string(TerminalReply::Kind::apc, byte); return;
    case kEsc: state_ = State::escape_escape; return;
    case '\t':
      emit_scan(0x0F);  // Shift+Tab on the Linux console
      state_ = State::ground;
      return;
    default: break;
  }
  state_ = State::ground;
  if (byte >= 0x20 && byte < 0x7F) {
    emit_scan(alt_scan_code(byte));
  } else if (byte >= 0x80) {
    utf8_discard_ = true;  // Alt with a non-ASCII character: no PC key
    utf8(byte);
  }
  // Alt with a control key: no PC key.
}

// rxvt and the Linux console send Alt with a key that has a sequence as Esc and that sequence.
void KeyDecoder::escape_escape(std::uint8_t byte) {
  if (byte == '[') {
    start_sequence(State::csi, true, byte);
  } else if (byte == 'O') {
    start_sequence(State::ss3, true, byte);
  } else {
    emit(kEsc);  // the first Esc was the Esc key
    state_ = State::escape;
    escape(byte);
  }
}

void KeyDecoder::csi(std::uint8_t byte) {
  if (text_.empty() && !text_cut_ && byte == '[') {
    state_ = State::csi_bracket;
  } else if (text_.empty() && !text_cut_ && byte == 'M') {
    state_ = State::mouse;  // an old-style mouse report: three bytes follow
    mouse_bytes_left_ = 3;
  } else if ((byte >= 0x40 && byte <= 0x7E) ||
             (byte == '$' && !text_cut_ && is_lone_number(text_))) {
    // rxvt ends Shift+key in '$', which the standard grammar takes for an intermediate byte: after
    // a lone number it is the end, so that a letter typed at once is not swallowed.
    collect(byte);
    state_ = State::ground;
    finish_csi();
  } else if (byte >= 0x20 && byte <= 0x3F) {
    collect(byte);
  } else if (byte == kEsc) {
    state_ = State::escape;
  } else {
    state_ = State::ground;  // broken sequence: dropped, and the byte taken on its own
    ground(byte);
  }
}

void KeyDecoder::csi_bracket(std::uint8_t byte) {
  if (byte == kEsc) {
    state_ = State::escape;
  } else if (byte >= 0x40 && byte <= 0x7E) {
    // The Linux console's F1..F5: CSI [ A .. CSI [ E.
    state_ = State::ground;
    if (byte >= 'A' && byte <= 'E')
      emit_scan(with_modifiers(function_key(byte - 'A' + 1), alt_ ? kAlt : 0));
  } else {
    state_ = State::ground;
    ground(byte);
  }
}

void KeyDecoder::ss3(std::uint8_t byte) {
  if (byte >= 0x30 && byte <= 0x3F) {
    collect(byte);
  } else if (byte >= 0x40 && byte <= 0x7E) {
    state_ = State::ground;
    finish_ss3(static_cast<char>(byte));
  } else if (byte == kEsc) {
    state_ = State::escape;
  } else {
    state_ = State::ground;
    ground(byte);
  }
}

void KeyDecoder::finish_csi() {
  const int alt = alt_ ? kAlt : 0;
  if (!text_cut_) {
    const std::string_view all(text_);
    const char final_byte = all.back();
    if (auto params = parse_params(all.substr(0, all.size() - 1))) {
      std::optional<NumberedKey> key;
      int modifiers = 0;
      switch (final_byte) {
        case '~':
          key = tilde_key(params->first);
          modifiers = params->second - 1;
          break;
        // rxvt's other endings of the same keys: Shift, Ctrl, Ctrl+Shift.
        case '$':
          key = tilde_key(params->first);
          modifiers = kShift;
          break;
        case '^':
          key = tilde_key(params->first);
          modifiers = kCtrl;
          break;
        case '@':
          key = tilde_key(params->first);
          modifiers = kCtrl | kShift;
          break;
        case 'Z':
          if (params->count == 0) {
            if (alt == 0) emit_scan(0x0F);  // Shift+Tab
            return;
          }
          break;
        default:
          if (auto arrow = lowercase_arrow(final_byte); arrow && params->count == 0) {
            key = NumberedKey{*arrow, kShift};  // rxvt's Shift+arrows
          } else if (params->count == 0 || params->first == 1) {
            if (auto letter = letter_key(final_byte)) key = NumberedKey{*letter};
            modifiers = params->second - 1;
          }
          break;
      }
      if (key) {
        if (modifiers >= 0 && modifiers < 16)
          emit_scan(with_modifiers(key->codes, modifiers | key->modifiers | alt));
        return;
      }
    }
  }
  // No key: the terminal said something (a reply, a report, a paste marker).
  if (alt != 0) emit(kEsc);  // and the Esc before it was the Esc key
  replies_.push_back({TerminalReply::Kind::csi, std::move(text_), text_cut_});
  text_.clear();
}

void KeyDecoder::finish_ss3(char final_byte) {
  const int alt = alt_ ? kAlt : 0;
  if (text_cut_) return;
  auto params = parse_params(text_);
  if (!params) return;
  if (final_byte == 'M') {
    if (params->count == 0 && alt == 0) emit(13);  // keypad Enter in application mode
    return;
  }
  std::optional<ScanCodes> key;
  int modifiers = 0;
  if (auto arrow = lowercase_arrow(final_byte); arrow && params->count == 0) {
    key = arrow;  // rxvt's Ctrl+arrows
    modifiers = kCtrl;
  } else {
    key = letter_key(final_byte);
    // Old terminals put the modifier straight after the O: ESC O 5 P.
    modifiers = (params->count == 2 ? params->second : params->first) - 1;
  }
  if (key && modifiers >= 0 && modifiers < 16) emit_scan(with_modifiers(*key, modifiers | alt));
}

// The introducer was followed at once by more: a string, however it turns out.
void KeyDecoder::string_start(std::uint8_t byte) {
  state_ = State::string;
  in_string(byte);
}

void KeyDecoder::in_string(std::uint8_t byte) {
  if (byte == kEsc) {
    state_ = State::string_escape;
    return;
  }
  if (byte == kCan || byte == kSub) {
    state_ = State::ground;  // cancelled: dropped
    return;
  }
  if (byte == kBel && string_kind_ == TerminalReply::Kind::osc) {
    finish_string();
    return;
  }
  if (byte == kSt && string_continuations_ == 0) {
    finish_string();  // the 8-bit ST
    return;
  }
  if (byte == kSt && string_after_c2_) {
    text_.pop_back();  // C2 9C: the ST as UTF-8, whose first byte was kept as text
    finish_string();
    return;
  }
  collect(byte);
  // Follow the UTF-8 of the text, so that a continuation byte 0x9C is not taken for ST.
  if (string_continuations_ > 0 && (byte & 0xC0) == 0x80) {
    --string_continuations_;
  } else if (byte >= 0xC2 && byte <= 0xDF) {
    string_continuations_ = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    string_continuations_ = 2;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    string_continuations_ = 3;
  } else {
    string_continuations_ = 0;
  }
  string_after_c2_ = byte == 0xC2 && !text_cut_;
}

void KeyDecoder::in_string_escape(std::uint8_t byte) {
  if (byte == '\\') {
    finish_string();  // ESC \ is ST
  } else if (byte == kEsc) {
    // rxvt ends some replies with a bare Esc, and the next reply follows at once.
    finish_string();
    state_ = State::escape;
  } else {
    state_ = State::escape;  // an Esc inside a string breaks it off and starts a new sequence
    escape(byte);
  }
}

void KeyDecoder::finish_string() {
  state_ = State::ground;
  replies_.push_back({string_kind_, std::move(text_), text_cut_});
  text_.clear();
}

void KeyDecoder::utf8(std::uint8_t byte) {
  if (state_ != State::utf8) {
    utf8_lead_ = byte;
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
      // A byte that cannot start a character: Alt setting the eighth bit, or nothing.
      if (!utf8_discard_) emit_scan(eighth_bit_alt(byte));
      return;
    }
    utf8_bytes_left_ = utf8_length_ - 1;
    state_ = State::utf8;
    return;
  }
  if ((byte & 0xC0) != 0x80) {
    // The character broke off: dropped. A lone first byte was a key with the eighth bit set.
    if (utf8_bytes_left_ == utf8_length_ - 1 && !utf8_discard_)
      emit_scan(eighth_bit_alt(utf8_lead_));
    state_ = State::ground;
    ground(byte);
    return;
  }
  utf8_value_ = (utf8_value_ << 6) | (byte & 0x3F);
  if (--utf8_bytes_left_ > 0) return;
  state_ = State::ground;
  finish_utf8();
}

void KeyDecoder::finish_utf8() {
  bool well_formed = (utf8_length_ == 2) ||
                     (utf8_length_ == 3 && utf8_value_ >= 0x800 &&
                      (utf8_value_ < 0xD800 || utf8_value_ > 0xDFFF)) ||
                     (utf8_length_ == 4 && utf8_value_ >= 0x10000 && utf8_value_ <= 0x10FFFF);
  if (!well_formed || utf8_discard_) return;
  if (utf8_value_ <= 0x9F) {
    c1_control(utf8_value_);  // a control's 8-bit form, written as UTF-8
  } else if (std::uint8_t alt = eighth_bit_alt(utf8_value_)) {
    emit_scan(alt);
  } else if (auto code = unicode_to_cp437(utf8_value_)) {
    emit(*code);
  }
}

}  // namespace platform
