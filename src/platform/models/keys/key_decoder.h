// Turns the bytes a terminal sends into the PC's key codes, one code at a time, and picks out the
// terminal's own replies and strings, which are never keys. KEYS.md beside this file is the table
// of what every terminal family sends and what it becomes.
//
// A key without a character becomes two codes, 0 and its scan code. A lone Esc cannot be told
// from the start of a sequence until the terminal has been quiet for a moment, so the decoder is
// told the time with every byte and asked to expire what is pending once the pause has passed.
// It does no I/O and never looks at a clock itself.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>

#include "platform/models/terminal/input_form.h"
#include "platform/models/terminal/terminal_reply.h"

namespace platform {

class KeyDecoder {
 public:
  // How long the terminal must be quiet after an Esc before it counts as the Esc key. A key
  // arrives alone and is followed by this quiet; a reply arrives in one burst.
  static constexpr std::int64_t kEscPauseMs = 25;
  // A string still open after this long a quiet was cut off and is given up.
  static constexpr std::int64_t kStringPauseMs = 500;

  // How the terminal sends characters and Alt, once that is known: UTF-8 without Alt in the
  // eighth bit until then.
  void read_as(const InputForm& form) { form_ = form; }
  // The terminal owes answers of these forms until then (none: it owes none). Meanwhile a pause
  // does not end what may be one of them cut by a slow link: only its own end does, or this time.
  // What comes after the pause and cannot go on with an answer due was typed: an Esc before it
  // was the Esc key, Esc P Alt+P, a sequence before it is dropped.
  void answers_due(const AnswerForms& forms, std::optional<std::int64_t> until_ms) {
    due_forms_ = until_ms ? forms : AnswerForms{};
    answers_due_until_ms_ = until_ms;
  }

  void feed(std::uint8_t byte, std::int64_t now_ms);
  void feed(std::span<const std::uint8_t> bytes, std::int64_t now_ms);

  // Settles a sequence that has been left incomplete for its pause: Esc becomes the Esc key,
  // anything else half-received is dropped.
  void expire(std::int64_t now_ms);
  // The time at which expire() would settle what is pending; none when nothing is pending.
  std::optional<std::int64_t> expiry_ms() const;

  std::optional<std::uint8_t> next_code();
  std::optional<TerminalReply> next_reply();
  bool idle() const { return state_ == State::ground; }

 private:
  enum class State {
    ground,
    escape,         // after Esc
    escape_escape,  // after Esc Esc: the Esc key twice, or Alt with a key's sequence
    csi,
    csi_bracket,  // after CSI [: the Linux console's F1..F5
    mouse,        // an old-style mouse report's three bytes
    ss3,
    string_start,  // a string's introducer: the string if more follows at once, else a key
    string,
    string_escape,  // an Esc inside a string: the terminator, or the string broken off
    utf8,
  };

  void ground(std::uint8_t byte);
  void eight_bit_character(std::uint8_t byte);
  void escape(std::uint8_t byte);
  void escape_escape(std::uint8_t byte);
  void csi(std::uint8_t byte);
  void csi_bracket(std::uint8_t byte);
  void ss3(std::uint8_t byte);
  void string_start(std::uint8_t byte);
  void in_string(std::uint8_t byte);
  void in_string_escape(std::uint8_t byte);
  void utf8(std::uint8_t byte);
  void c1_control(char32_t code);
  void finish_csi();
  void finish_ss3(char final_byte);
  void finish_string();
  void finish_utf8();
  // A character of eight bits that began as UTF-8 would and did not go on as one: its bytes as
  // they are.
  void eight_bit_bytes();
  // An introducer with nothing after it was a key typed with Alt (Esc P is Alt+P), or nothing.
  void settle_alone_introducer();
  // Whether what is pending is held for an answer due, beyond its own pause.
  bool held_for_an_answer() const;
  void start_sequence(State state, bool alt, std::uint8_t alone_alt_byte);
  void start_string(TerminalReply::Kind kind, std::uint8_t alone_alt_byte);
  void collect(std::uint8_t byte);
  void emit(std::uint8_t code) { codes_.push_back(code); }
  void emit_scan(std::uint8_t scan_code) {
    if (scan_code == 0) return;  // the PC has no code for it: no key
    codes_.push_back(0);
    codes_.push_back(scan_code);
  }

  // The pause that settles what is pending, from the last byte: longer while answers are due.
  std::int64_t pause_ms() const;

  InputForm form_;
  AnswerForms due_forms_;
  std::optional<std::int64_t> answers_due_until_ms_;
  State state_ = State::ground;
  std::int64_t last_byte_ms_ = 0;
  bool alt_ = false;  // the sequence came after an extra Esc: Alt was held with that key
  // The byte after Esc that opened the sequence, taken for Alt and that key if nothing follows at
  // once; 0 for an 8-bit introducer.
  std::uint8_t alone_alt_byte_ = 0;
  // The sequence or string being read, at most TerminalReply::kMaxTextBytes of it.
  std::string text_;
  bool text_cut_ = false;
  TerminalReply::Kind string_kind_ = TerminalReply::Kind::osc;
  // A string's text may hold UTF-8, whose continuation bytes include 0x9C, the 8-bit ST.
  int string_continuations_ = 0;
  bool string_after_c2_ = false;  // the text's last byte was C2: C2 9C is ST written as UTF-8
  int mouse_bytes_left_ = 0;
  char32_t utf8_value_ = 0;
  int utf8_bytes_left_ = 0;
  int utf8_length_ = 0;
  std::uint8_t utf8_lead_ = 0;
  bool utf8_discard_ = false;  // a character typed with Alt: consumed, not a key of the PC
  // Where the terminal was thought to send a byte a character, a character's bytes as UTF-8
  // has them: the character if it is one the PC has, else the bytes as they are.
  bool utf8_in_eight_bits_ = false;
  std::uint8_t utf8_bytes_[4] = {};
  int utf8_count_ = 0;
  std::deque<std::uint8_t> codes_;
  std::deque<TerminalReply> replies_;
};

}  // namespace platform
