#include "platform/models/keys/key_decoder.h"

#include <string_view>

#include "platform/models/keys/terminal_keys.h"
#include "platform/models/text/cp437.h"

namespace platform {
namespace {

using namespace terminal_keys;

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

// Up to three numbers separated by ';', as in "1;5"; none if the parameters are anything else
// (private markers, intermediates, more numbers).
struct Params {
  int first = 1;
  int second = 1;
  int third = 1;
  int count = 0;
};

std::optional<Params> parse_params(std::string_view bytes) {
  Params p;
  int values[3] = {-1, -1, -1};
  int slot = 0;
  for (char b : bytes) {
    if (b == ';') {
      if (++slot == 3) return std::nullopt;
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
  if (values[2] >= 0) p.third = values[2];
  return p;
}

// What may follow the Esc of an answer due: the introducer of one of its forms. (An Esc after
// it begins anew: an answer never starts with two.)
bool may_begin_an_answer(std::uint8_t byte, const AnswerForms& due) {
  switch (byte) {
    case '[': return due.any_csi();
    case 'P': return due.dcs;
    case ']': return due.osc;
    case '_': return due.apc;
    default: return false;
  }
}

// What may go on, after a pause, with a control sequence `text` that may be an answer due: the
// first byte of one of their forms, then parameters, the '$' of a mode report, and the final
// bytes of the answers. A key that ends a sequence is none of them.
bool may_go_on_with_an_answer(std::string_view text, std::uint8_t byte, const AnswerForms& due) {
  if (text.empty()) {
    switch (byte) {
      case '?': return due.private_csi;
      case '>': return due.secondary_csi;
      case '0': return due.status;
      case '4':
      case '6': return due.window;
      case '2': return due.cursor;
      default: return false;
    }
  }
  if (byte >= 0x30 && byte <= 0x3F) return true;
  switch (text.front()) {
    case '?': return byte == '$' || byte == 'c' || byte == 'S' || byte == 'y';
    case '>': return byte == 'c';
    default: return byte == 'n' || byte == 't' || byte == 'R';
  }
}

bool string_due(TerminalReply::Kind kind, const AnswerForms& due) {
  switch (kind) {
    case TerminalReply::Kind::dcs: return due.dcs;
    case TerminalReply::Kind::osc: return due.osc;
    case TerminalReply::Kind::apc: return due.apc;
    default: return false;
  }
}

// The first byte of the strings that are answers: the name and version (DCS > |), a palette
// entry (OSC 4 ;), kitty's (APC G).
bool may_begin_a_string_answer(TerminalReply::Kind kind, std::uint8_t byte,
                               const AnswerForms& due) {
  if (!string_due(kind, due)) return false;
  switch (kind) {
    case TerminalReply::Kind::dcs: return byte == '>';
    case TerminalReply::Kind::osc: return byte == '4';
    default: return byte == 'G';
  }
}

bool is_lone_number(std::string_view bytes) {
  if (bytes.empty()) return false;
  for (char b : bytes)
    if (b < '0' || b > '9') return false;
  return true;
}

}  // namespace

void KeyDecoder::feed(std::span<const std::uint8_t> bytes, std::int64_t now_ms) {
  for (std::uint8_t b : bytes) feed(b, now_ms);
}

void KeyDecoder::feed(std::uint8_t byte, std::int64_t now_ms) {
  expire(now_ms);  // a byte after a long pause does not continue what came before it
  // Still pending after the pause, what has begun is held for an answer due: a byte that no
  // answer due goes on with was typed.
  const bool after_pause = now_ms - last_byte_ms_ >= kEscPauseMs;
  last_byte_ms_ = now_ms;
  switch (state_) {
    case State::ground: ground(byte); break;
    case State::escape:
      if (after_pause && !may_begin_an_answer(byte, due_forms_)) {
        emit(kEsc);  // the Esc key
        state_ = State::ground;
        ground(byte);
      } else {
        escape(byte);
      }
      break;
    case State::csi:
      if (after_pause && !may_go_on_with_an_answer(text_, byte, due_forms_)) {
        if (text_.empty()) settle_alone_introducer();
        state_ = State::ground;  // what came before the pause is dropped
        ground(byte);
      } else {
        csi(byte);
      }
      break;
    case State::string_start:
      if (after_pause && !may_begin_a_string_answer(string_kind_, byte, due_forms_)) {
        settle_alone_introducer();
        state_ = State::ground;
        ground(byte);
      } else {
        string_start(byte);
      }
      break;
    case State::escape_escape:
      // Two Esc keys, or an Esc key and an answer's Esc, held for an answer due.
      if (after_pause) {
        emit(kEsc);
        state_ = State::escape;
        if (!may_begin_an_answer(byte, due_forms_)) {
          emit(kEsc);
          state_ = State::ground;
          ground(byte);
        } else {
          escape(byte);
        }
      } else {
        escape_escape(byte);
      }
      break;
    case State::csi_bracket: csi_bracket(byte); break;
    case State::mouse:
      if (--mouse_bytes_left_ == 0) state_ = State::ground;
      break;
    case State::ss3: ss3(byte); break;
    case State::string: in_string(byte); break;
    case State::string_escape: in_string_escape(byte); break;
    case State::utf8: utf8(byte); break;
  }
}

bool KeyDecoder::held_for_an_answer() const {
  switch (state_) {
    case State::escape:
    case State::escape_escape: return due_forms_.any();
    case State::csi: return due_forms_.any_csi();
    case State::string_start:
    case State::string:
    case State::string_escape: return string_due(string_kind_, due_forms_);
    // A character's bytes come from one key; no answer is a mouse report, an SS3 sequence or a
    // key of the Linux console.
    default: return false;
  }
}

std::optional<std::int64_t> KeyDecoder::expiry_ms() const {
  if (state_ == State::ground) return std::nullopt;
  // After an Esc in a string the string pause too: a reply split over a slow link between Esc
  // and backslash still ends whole.
  const bool in_string = state_ == State::string || state_ == State::string_escape;
  const std::int64_t after_pause_ms = last_byte_ms_ + (in_string ? kStringPauseMs : kEscPauseMs);
  if (held_for_an_answer() && answers_due_until_ms_ && *answers_due_until_ms_ > after_pause_ms)
    return *answers_due_until_ms_;
  return after_pause_ms;
}

void KeyDecoder::settle_alone_introducer() {
  if (alt_) emit(kEsc);  // the Esc before it was the Esc key
  if (alone_alt_byte_ != 0) emit_scan(alt_scan_code(alone_alt_byte_));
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
      if (utf8_in_eight_bits_) {
        eight_bit_bytes();
      } else if (utf8_bytes_left_ == utf8_length_ - 1 && !utf8_discard_ && form_.eighth_bit_alt) {
        // A lone byte with the eighth bit set, that UTF-8 would have continued: Alt with a key,
        // where the terminal sends Alt so.
        emit_scan(eighth_bit_alt(utf8_lead_));
      }
      break;
    default:
      // An introducer followed by the terminal's quiet was a key typed with Alt: Esc P is
      // Alt+P, not a string. With an Esc before it, that Esc was the Esc key.
      if (nothing_after_introducer) settle_alone_introducer();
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
    // A terminal thought to send a byte a character may send UTF-8 all the same (over a link
    // that did not carry the locale): its letters are read as such.
    utf8_in_eight_bits_ = !form_.utf8;
    utf8_discard_ = false;
    utf8(byte);
  }
}

// A character of eight bits: Alt with a key, where the terminal sends Alt so, else the letter.
void KeyDecoder::eight_bit_character(std::uint8_t byte) {
  if (form_.eighth_bit_alt) {
    if (const std::uint8_t alt = eighth_bit_alt(byte)) {
      emit_scan(alt);
      return;
    }
  }
  if (auto code = unicode_to_cp437(byte)) emit(*code);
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
  if ((byte >= 0x20 && byte <= 0x7F) || byte == 0x08 || byte == '\r') {
    emit_scan(alt_scan_code(byte));  // Backspace and Enter among them
  } else if (byte >= 0x80 && form_.utf8) {
    utf8_in_eight_bits_ = false;
    utf8_discard_ = true;  // Alt with a non-ASCII character: no PC key
    utf8(byte);
  }
  // Alt with a control key, or with a character of eight bits: no PC key.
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
  } else if (text_.empty() && !text_cut_ && byte == 'O') {
    // terminology's F1..F4 with a modifier: CSI O and the old SS3 form (ESC [ O 3 P is Alt+F1).
    // Nothing after it, it names no key.
    start_sequence(State::ss3, alt_, 0);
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
    char final_byte = all.back();
    if (auto params = parse_params(all.substr(0, all.size() - 1))) {
      std::optional<NumberedKey> key;
      int modifiers = 0;
      if (params->count == 3) {
        // xterm's form for a typing key with modifiers: CSI 27 ; m ; code ~.
        if (final_byte == '~' && params->first == 27) {
          if (auto typed = other_key(params->third, (params->second - 1) | alt)) {
            if (typed->scan) {
              emit_scan(typed->code);
            } else {
              emit(typed->code);
            }
          }
          return;
        }
        final_byte = 0;  // three numbers name no other key
      }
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
  // The keypad in application mode (keypad transmit), with Num Lock off: its digits and its
  // point are the cursor and editing keys they are on the PC, its signs their characters.
  if ((final_byte >= 'j' && final_byte <= 'y') || final_byte == 'X') {
    if (params->count != 0 || alt != 0) return;  // the PC's Alt with the keypad: not modelled
    if (auto key = keypad_key(final_byte)) {
      emit_scan(key->plain);
    } else if (auto sign = keypad_sign(final_byte)) {
      emit(*sign);
    }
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
    utf8_bytes_[0] = byte;
    utf8_count_ = 1;
    if (byte >= 0xC2 && byte <= 0xDF) {
      utf8_value_ = byte & 0x1F;
      utf8_length_ = 2;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      utf8_value_ = byte & 0x0F;
      utf8_length_ = 3;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      utf8_value_ = byte & 0x07;
      utf8_length_ = 4;
    } else if (utf8_in_eight_bits_) {
      eight_bit_character(byte);
      return;
    } else {
      // A byte that cannot start a character: Alt setting the eighth bit, or nothing.
      if (!utf8_discard_ && form_.eighth_bit_alt) emit_scan(eighth_bit_alt(byte));
      return;
    }
    utf8_bytes_left_ = utf8_length_ - 1;
    state_ = State::utf8;
    return;
  }
  if ((byte & 0xC0) != 0x80) {
    // The character broke off: dropped. A lone first byte was a key with the eighth bit set,
    // where the terminal sends Alt so.
    if (utf8_in_eight_bits_) {
      eight_bit_bytes();
    } else if (utf8_bytes_left_ == utf8_length_ - 1 && !utf8_discard_ && form_.eighth_bit_alt) {
      emit_scan(eighth_bit_alt(utf8_lead_));
    }
    state_ = State::ground;
    ground(byte);
    return;
  }
  utf8_bytes_[utf8_count_++] = byte;
  utf8_value_ = (utf8_value_ << 6) | (byte & 0x3F);
  if (--utf8_bytes_left_ > 0) return;
  state_ = State::ground;
  finish_utf8();
}

void KeyDecoder::eight_bit_bytes() {
  // The bytes 0x80..0x9F among them are controls of no key.
  for (int i = 0; i < utf8_count_; ++i)
    if (utf8_bytes_[i] >= 0xA0) eight_bit_character(utf8_bytes_[i]);
  utf8_count_ = 0;
}

void KeyDecoder::finish_utf8() {
  bool well_formed = (utf8_length_ == 2) ||
                     (utf8_length_ == 3 && utf8_value_ >= 0x800 &&
                      (utf8_value_ < 0xD800 || utf8_value_ > 0xDFFF)) ||
                     (utf8_length_ == 4 && utf8_value_ >= 0x10000 && utf8_value_ <= 0x10FFFF);
  if (utf8_in_eight_bits_) {
    // Read as UTF-8 only where that makes a character the PC has: É½ stays two letters.
    if (well_formed && utf8_value_ >= 0xA0 && unicode_to_cp437(utf8_value_)) {
      emit(*unicode_to_cp437(utf8_value_));
    } else {
      eight_bit_bytes();
    }
    return;
  }
  if (!well_formed || utf8_discard_) return;
  if (utf8_value_ <= 0x9F) {
    c1_control(utf8_value_);  // a control's 8-bit form, written as UTF-8
  } else if (std::uint8_t alt = form_.eighth_bit_alt ? eighth_bit_alt(utf8_value_) : 0) {
    emit_scan(alt);
  } else if (auto code = unicode_to_cp437(utf8_value_)) {
    emit(*code);
  }
}

}  // namespace platform
