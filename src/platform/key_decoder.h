// Turns the bytes a terminal sends for keys into the PC's key codes, one code at a time.
//
// A key without a character becomes two codes, 0 and its scan code. A lone Esc cannot be told
// from the start of a sequence until the terminal has been quiet for a moment, so the decoder is
// told the time with every byte and asked to expire what is pending once the pause has passed.
// It does no I/O and never looks at a clock itself.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>

namespace platform {

class KeyDecoder {
 public:
  // How long the terminal must be quiet after an Esc before it counts as the Esc key.
  static constexpr std::int64_t kEscPauseMs = 25;
  // Reply strings (kitty graphics replies) arrive in one burst; a string left open this long was
  // a stray Alt+_ and is given up.
  static constexpr std::int64_t kStringPauseMs = 500;

  void feed(std::uint8_t byte, std::int64_t now_ms);
  void feed(std::span<const std::uint8_t> bytes, std::int64_t now_ms);

  // Settles a sequence that has been left incomplete for its pause: Esc becomes the Esc key,
  // anything else half-received is dropped.
  void expire(std::int64_t now_ms);
  // The time at which expire() would settle what is pending; none when nothing is pending.
  std::optional<std::int64_t> expiry_ms() const;

  std::optional<std::uint8_t> next_code();
  bool idle() const { return state_ == State::ground; }

 private:
  enum class State { ground, escape, csi, csi_bracket, mouse, ss3, apc, apc_escape, utf8 };

  void ground(std::uint8_t byte);
  void escape(std::uint8_t byte);
  void csi(std::uint8_t byte);
  void ss3(std::uint8_t byte);
  void utf8(std::uint8_t byte);
  void finish_csi(std::uint8_t final_byte);
  void finish_ss3(std::uint8_t final_byte);
  void alt_key(std::uint8_t byte);
  void start_sequence(State state);
  bool collect(std::uint8_t byte);
  void emit(std::uint8_t code) { codes_.push_back(code); }
  void emit_scan(std::uint8_t scan_code) {
    codes_.push_back(0);
    codes_.push_back(scan_code);
  }

  State state_ = State::ground;
  std::int64_t last_byte_ms_ = 0;
  // Parameter bytes of the CSI or SS3 sequence being read; a longer sequence is still read to
  // its end but cannot name a key.
  std::array<std::uint8_t, 16> params_{};
  std::size_t param_count_ = 0;
  bool params_overflowed_ = false;
  int mouse_bytes_left_ = 0;
  char32_t utf8_value_ = 0;
  int utf8_bytes_left_ = 0;
  int utf8_length_ = 0;
  bool utf8_discard_ = false;  // a character typed with Alt: consumed, not a key of the PC
  std::deque<std::uint8_t> codes_;
};

}  // namespace platform
