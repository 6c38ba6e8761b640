/*
 * Feeds bytes to a KeyDecoder under made-up millisecond times and checks the two things that come
 * out of it: key codes and terminal replies. Two tables hold most of the cases, one for keys and
 * one for control strings and other replies; their rows become parameterized tests that run
 * through decode_all, which feeds the input, lets time pass and empties both queues. The tests
 * after the tables drive the decoder by hand, because there the moment at which a byte arrives or
 * a pause runs out decides the result. No real clock is read, so a time matters only by its
 * distance from the decoder's own pauses and from the limit given to answers_due.
 */
#include "platform/models/keys/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
namespace {

using Codes = std::vector<int>;
using Replies = std::vector<TerminalReply>;
using Kind = TerminalReply::Kind;

// Copies by the string's length, so a zero byte inside is kept. Each char turns into its unsigned
// value, so '\x9b' arrives as 0x9B even where char is signed.
std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// Keeps printable ASCII and writes the rest as \x and two hex digits. The backslash is escaped as
// well, so a byte 0x1B, shown as \x1b, cannot be confused with those four characters typed out:
// Esc and a backslash give \x1b\x5c.
std::string escaped(const std::string& bytes) {
  std::string out;
  // Unsigned on purpose: a negative char would be widened to an int with its high bits set, and
  // %02x would then want eight digits instead of two.
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      // Room for the backslash, the x, two digits and the closing zero that snprintf writes.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

// The bytes of a case as a test name shows them: escaped, and long ones cut short.
std::string shown(const std::string& bytes) {
  // The limit counts escaped characters, not input bytes: a lone Esc already takes four. The row
  // overlong_csi escapes to 107 characters, so 60 of them and three dots are printed.
  std::string text = escaped(bytes);
  return text.size() <= 60 ? text : text.substr(0, 60) + "...";
}

// What one input produced. Codes and replies come from separate queues, so the order of a key
// relative to a reply is not recorded here; only the order within each list is.
struct Decoded {
  Codes codes;
  Replies replies;
};

// Takes out the codes that are ready now, so a second call returns just what has been added since.
// The loop stops when there is no code, not when a code is zero; otherwise the leading 0 of a
// two-code key such as Up (0, 0x48) would end it early.
Codes drain(KeyDecoder& decoder) {
  Codes codes;
  while (auto code = decoder.next_code()) codes.push_back(*code);
  // An empty list is an ordinary result: several tests use it to show that the decoder is still
  // holding bytes back.
  return codes;
}

// The counterpart of drain for replies, which also removes what it returns. Codes are left alone,
// so the two can be called in either order.
Replies drain_replies(KeyDecoder& decoder) {
  Replies replies;
  while (auto reply = decoder.next_reply()) replies.push_back(*reply);
  return replies;
}

// Feeds everything at once (or a byte a millisecond, as a terminal's burst), then lets the
// terminal fall quiet.
Decoded decode_all(const std::string& input, bool byte_by_byte = false, InputForm form = {}) {
  // A new decoder for each input, so no held byte or form of input carries over from one case to
  // the next.
  KeyDecoder decoder;
  // Set before the first byte, since the same byte means different things under different forms:
  // 0xEE is nothing, Alt+n or a letter on its own.
  decoder.read_as(form);
  if (byte_by_byte) {
    std::int64_t now_ms = 0;
    for (unsigned char c : input) decoder.feed(c, now_ms++);
  } else {
    // With one shared time there is no pause inside the input, so a sequence is cut only by its
    // own bytes.
    decoder.feed(bytes_of(input), 0);
  }
  // Settles whatever is still open, such as a lone Esc that could have begun a sequence. The time
  // has to lie well beyond the last byte: fed one a millisecond, the longest row of about a
  // thousand bytes ends near 1,000.
  decoder.expire(10'000);
  // An EXPECT rather than an ASSERT, because a fatal assertion returns without a value and does
  // not compile in a function that returns one.
  EXPECT_TRUE(decoder.idle()) << "bytes left over";
  return {drain(decoder), drain_replies(decoder)};
}

// Leaves the replies out of the result. Rows of the key table that contain a reply therefore check
// only that it types nothing and that the key after it survives; its text is checked by the string
// table.
Codes decode(const std::string& input, InputForm form = {}) {
  return decode_all(input, false, form).codes;
}

// The terminal's ways of sending characters and Alt.
constexpr InputForm kUtf8{};                                    // as most terminals do
// Alt adds 0x80 to the key's ASCII code: n is 0x6E, so Alt+n is 0xEE, sent either as that byte or
// as U+00EE in UTF-8, C3 AE. An accented letter with the same number can't be told from it, which
// is why this has to be switched on.
constexpr InputForm kUtf8EighthBitAlt{.eighth_bit_alt = true};  // screen and tmux in xterm
// A byte from 0xA0 up is a character by itself, so E9 gives 130 at once, where under kUtf8 it
// would be the start of a longer sequence.
constexpr InputForm kLatin1{.utf8 = false};                     // a locale of eight bits
constexpr InputForm kLatin1EighthBitAlt{.utf8 = false, .eighth_bit_alt = true};

// One row of the key table: the bytes sent and the codes wanted for them. An ordinary key gives
// one code; a key without a character gives 0 and then a second code. An empty list means that the
// input must type nothing.
struct KeyCase {
  // Becomes part of the test's name, so it must be unique in the table and made of letters, digits
  // and underscores.
  std::string name;
  std::string input;
  Codes codes;
  // Last and with a default, so that a row names a form only when it differs from plain UTF-8.
  InputForm form = kUtf8;
};

// A failing case names itself and shows its bytes.
void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.name << " \"" << shown(c.input) << '"';
}

// Builds the fixed rows first and then appends Alt with letters and digits, whose codes follow a
// pattern. A new fixed row must not take a name the loops below generate, such as alt_q or alt_5.
std::vector<KeyCase> key_table() {
  // Many inputs are split into two literals because a hex escape swallows every hex digit after
  // it: "\xc3" followed by "a" in one literal would be read as \xc3a, which does not fit a char.
  // The zero byte of ctrl_at is built by count, since a string made from a literal would end
  // before it.
  std::vector<KeyCase> t = {
      {"enter", "\r", {13}},
      {"tab", "\t", {9}},
      {"backspace_del", "\x7f", {8}},
      {"backspace_bs", "\x08", {8}},
      {"shift_tab", "\x1b[Z", {0, 0x0F}},
      {"shift_tab_linux_console", "\x1b\t", {0, 0x0F}},
      {"esc_alone", "\x1b", {27}},
      {"ctrl_a", "\x01", {1}},
      {"ctrl_c", "\x03", {3}},
      {"ctrl_z", "\x1a", {26}},
      {"printable", "a Z~", {'a', ' ', 'Z', '~'}},
      {"up", "\x1b[A", {0, 0x48}},
      {"down", "\x1b[B", {0, 0x50}},
      {"right", "\x1b[C", {0, 0x4D}},
      {"left", "\x1b[D", {0, 0x4B}},
      {"up_application_mode", "\x1bOA", {0, 0x48}},
      {"left_application_mode", "\x1bOD", {0, 0x4B}},
      {"home", "\x1b[H", {0, 0x47}},
      {"home_ss3", "\x1bOH", {0, 0x47}},
      {"home_tilde", "\x1b[1~", {0, 0x47}},
      {"home_rxvt", "\x1b[7~", {0, 0x47}},
      {"end", "\x1b[F", {0, 0x4F}},
      {"end_ss3", "\x1bOF", {0, 0x4F}},
      {"end_tilde", "\x1b[4~", {0, 0x4F}},
      {"end_rxvt", "\x1b[8~", {0, 0x4F}},
      {"page_up", "\x1b[5~", {0, 0x49}},
      {"page_down", "\x1b[6~", {0, 0x51}},
      {"insert", "\x1b[2~", {0, 0x52}},
      {"delete", "\x1b[3~", {0, 0x53}},
      {"f1_ss3", "\x1bOP", {0, 0x3B}},
      {"f4_ss3", "\x1bOS", {0, 0x3E}},
      {"f1_old_xterm", "\x1b[11~", {0, 0x3B}},
      {"f4_old_xterm", "\x1b[14~", {0, 0x3E}},
      {"f1_linux_console", "\x1b[[A", {0, 0x3B}},
      {"f5_linux_console", "\x1b[[E", {0, 0x3F}},
      {"f5", "\x1b[15~", {0, 0x3F}},
      {"f6", "\x1b[17~", {0, 0x40}},
      {"f7", "\x1b[18~", {0, 0x41}},
      {"f8", "\x1b[19~", {0, 0x42}},
      {"f9", "\x1b[20~", {0, 0x43}},
      {"f10", "\x1b[21~", {0, 0x44}},
      {"f11", "\x1b[23~", {0, 0x85}},
      {"f12", "\x1b[24~", {0, 0x86}},
      {"shift_f1", "\x1b[1;2P", {0, 0x54}},
      {"shift_f10", "\x1b[21;2~", {0, 0x5D}},
      {"ctrl_f1", "\x1b[1;5P", {0, 0x5E}},
      {"ctrl_f10", "\x1b[21;5~", {0, 0x67}},
      {"alt_f1", "\x1b[1;3P", {0, 0x68}},
      {"alt_f10", "\x1b[21;3~", {0, 0x71}},
      {"ctrl_f1_old_ss3", "\x1bO5P", {0, 0x5E}},
      {"ctrl_left", "\x1b[1;5D", {0, 0x73}},
      {"ctrl_right", "\x1b[1;5C", {0, 0x74}},
      {"ctrl_home", "\x1b[1;5H", {0, 0x77}},
      {"ctrl_end", "\x1b[1;5F", {0, 0x75}},
      {"ctrl_page_up", "\x1b[5;5~", {0, 0x84}},
      {"ctrl_page_down", "\x1b[6;5~", {0, 0x76}},
      {"shift_up_is_up", "\x1b[1;2A", {0, 0x48}},
      {"ctrl_shift_up_has_no_code", "\x1b[1;6A", {}},
      {"keypad_enter", "\x1bOM", {13}},
      // The keypad in application mode with Num Lock off (st, rxvt-unicode, mlterm, zutty): the
      // PC's cursor and editing keys; 5 is none; its signs are characters.
      {"keypad_up", "\x1bOx", {0, 0x48}},
      {"keypad_down", "\x1bOr", {0, 0x50}},
      {"keypad_left", "\x1bOt", {0, 0x4B}},
      {"keypad_right", "\x1bOv", {0, 0x4D}},
      {"keypad_home", "\x1bOw", {0, 0x47}},
      {"keypad_end", "\x1bOq", {0, 0x4F}},
      {"keypad_page_up", "\x1bOy", {0, 0x49}},
      {"keypad_page_down", "\x1bOs", {0, 0x51}},
      {"keypad_insert", "\x1bOp", {0, 0x52}},
      {"keypad_delete", "\x1bOn", {0, 0x53}},
      {"keypad_5_is_no_key", "\x1bOu", {}},
      {"keypad_signs_application_mode",
       "\x1bOj\x1bOk\x1bOl\x1bOm\x1bOo\x1bOX",
       {'*', '+', ',', '-', '/', '='}},
      {"keypad_with_alt_is_no_key", "\x1b\x1bOx", {}},
      // terminology's F1..F4 with a modifier.
      {"alt_f1_terminology", "\x1b[O3P", {0, 0x68}},
      {"alt_f4_terminology", "\x1b[O3S", {0, 0x6B}},
      {"csi_o_alone_is_nothing", "\x1b[O", {}},
      {"ctrl_at", std::string(1, '\0'), {0, 0x03}},
      {"alt_uppercase_is_alt_letter", "\x1bQ", {0, 0x10}},
      {"alt_punctuation_has_no_code", "\x1b,", {}},
      {"alt_o_alone", "\x1bO", {0, 0x18}},
      {"esc_esc", "\x1b\x1b", {27, 27}},
      {"utf8_with_cp437_form", "\xc3\x89\xe2\x96\x91\xc3\xbc", {0x90, 0xB0, 0x81}},
      {"utf8_without_cp437_form",
       "\xe2\x82\xac"
       "a",
       {'a'}},
      {"utf8_four_bytes_dropped",
       "\xf0\x9f\x98\x80"
       "b",
       {'b'}},
      {"utf8_broken_off",
       "\xc3"
       "a",
       {'a'}},
      {"utf8_stray_continuation",
       "\x80\xbf"
       "c",
       {'c'}},
      {"utf8_overlong",
       "\xe0\x80\xaf"
       "d",
       {'d'}},
      {"utf8_with_alt",
       "\x1b\xc3\xa9"
       "e",
       {'e'}},
      {"unknown_csi",
       "\x1b[99x"
       "a",
       {'a'}},
      {"unknown_tilde",
       "\x1b[99~"
       "a",
       {'a'}},
      {"private_csi_reply",
       "\x1b[?62;4;22c"
       "a",
       {'a'}},
      {"size_reply",
       "\x1b[4;480;640t"
       "a",
       {'a'}},
      {"graphics_reply",
       "\x1b_Gi=31;OK\x1b\\"
       "a",
       {'a'}},
      {"graphics_reply_cancelled",
       "\x1b_Gi=31\x18"
       "a",
       {'a'}},
      {"old_mouse_report",
       "\x1b[M !!"
       "a",
       {'a'}},
      {"sgr_mouse_report",
       "\x1b[<0;10;5M"
       "a",
       {'a'}},
      {"focus_in",
       "\x1b[I"
       "a",
       {'a'}},
      {"bracketed_paste", "\x1b[200~xy\x1b[201~", {'x', 'y'}},
      {"overlong_csi", "\x1b[" + std::string(100, '1') + "~a", {'a'}},
      {"csi_broken_by_control", "\x1b[1;\x03", {3}},
      {"csi_broken_by_esc", "\x1b[1\x1b[A", {0, 0x48}},
      {"ctrl_up", "\x1b[1;5A", {0, 0x8D}},
      {"ctrl_down", "\x1b[1;5B", {0, 0x91}},
      {"ctrl_insert", "\x1b[2;5~", {0, 0x92}},
      {"ctrl_delete", "\x1b[3;5~", {0, 0x93}},
      {"alt_up", "\x1b[1;3A", {0, 0x98}},
      {"alt_left", "\x1b[1;3D", {0, 0x9B}},
      {"alt_home", "\x1b[1;3H", {0, 0x97}},
      {"alt_page_down", "\x1b[6;3~", {0, 0xA1}},
      {"shift_f11", "\x1b[23;2~", {0, 0x87}},
      {"ctrl_f12", "\x1b[24;5~", {0, 0x8A}},
      {"alt_f11", "\x1b[23;3~", {0, 0x8B}},
      {"ctrl_shift_f5_has_no_code", "\x1b[15;6~", {}},
      {"ctrl_f3_is_not_a_cursor_report", "\x1b[1;5R", {0, 0x60}},
      {"ctrl_f3_kitty", "\x1b[13;5~", {0, 0x60}},
      {"alt_left_mlterm_with_esc_too", "\x1b\x1b[1;3D", {0, 0x9B}},
      // rxvt
      {"shift_f3_rxvt", "\x1b[25~", {0, 0x56}},
      {"shift_f4_rxvt", "\x1b[26~", {0, 0x57}},
      {"shift_f5_rxvt", "\x1b[28~", {0, 0x58}},
      {"shift_f6_rxvt", "\x1b[29~", {0, 0x59}},
      {"shift_f7_rxvt", "\x1b[31~", {0, 0x5A}},
      {"shift_f10_rxvt", "\x1b[34~", {0, 0x5D}},
      {"shift_f1_rxvt_is_f11", "\x1b[23~", {0, 0x85}},
      {"shift_f11_rxvt", "\x1b[23$", {0, 0x87}},
      {"shift_f12_rxvt", "\x1b[24$", {0, 0x88}},
      {"shift_f11_rxvt_then_a_letter", "\x1b[23$a", {0, 0x87, 'a'}},
      {"shift_home_rxvt", "\x1b[7$", {0, 0x47}},
      {"shift_delete_rxvt", "\x1b[3$", {0, 0x53}},
      {"ctrl_insert_rxvt", "\x1b[2^", {0, 0x92}},
      {"ctrl_f1_rxvt", "\x1b[11^", {0, 0x5E}},
      {"ctrl_f10_rxvt", "\x1b[21^", {0, 0x67}},
      {"ctrl_f12_rxvt", "\x1b[24^", {0, 0x8A}},
      {"ctrl_shift_f1_rxvt_is_ctrl_f11", "\x1b[23^", {0, 0x89}},
      {"ctrl_shift_f3_rxvt_has_no_code", "\x1b[25^", {}},
      {"ctrl_shift_f11_rxvt_has_no_code", "\x1b[23@", {}},
      {"ctrl_home_rxvt", "\x1b[7^", {0, 0x77}},
      {"ctrl_end_rxvt", "\x1b[8^", {0, 0x75}},
      {"ctrl_page_up_rxvt", "\x1b[5^", {0, 0x84}},
      {"ctrl_page_down_rxvt", "\x1b[6^", {0, 0x76}},
      {"ctrl_up_rxvt", "\x1bOa", {0, 0x8D}},
      {"ctrl_down_rxvt", "\x1bOb", {0, 0x91}},
      {"ctrl_right_rxvt", "\x1bOc", {0, 0x74}},
      {"ctrl_left_rxvt", "\x1bOd", {0, 0x73}},
      {"shift_up_rxvt", "\x1b[a", {0, 0x48}},
      {"shift_left_rxvt", "\x1b[d", {0, 0x4B}},
      {"alt_up_rxvt", "\x1b\x1b[A", {0, 0x98}},
      {"alt_left_rxvt", "\x1b\x1b[D", {0, 0x9B}},
      {"alt_home_rxvt", "\x1b\x1b[7~", {0, 0x97}},
      {"alt_f1_rxvt", "\x1b\x1b[11~", {0, 0x68}},
      {"alt_f10_rxvt", "\x1b\x1b[21~", {0, 0x71}},
      {"alt_f12_rxvt", "\x1b\x1b[24~", {0, 0x8C}},
      {"alt_f1_ss3", "\x1b\x1bOP", {0, 0x68}},
      {"alt_f1_linux_console", "\x1b\x1b[[A", {0, 0x68}},
      {"alt_ctrl_left_rxvt_has_no_code", "\x1b\x1bOd", {}},
      {"alt_shift_f3_rxvt_has_no_code", "\x1b\x1b[25~", {}},
      {"esc_then_alt_x", "\x1b\x1bx", {27, 0, 0x2D}},
      {"esc_then_alt_bracket", "\x1b\x1b[", {27}},
      // The 8-bit forms of CSI and SS3, as bytes and as UTF-8.
      {"up_8bit_csi",
       "\x9b"
       "A",
       {0, 0x48}},
      {"f1_8bit_ss3",
       "\x8f"
       "P",
       {0, 0x3B}},
      {"up_8bit_csi_as_utf8",
       "\xc2\x9b"
       "A",
       {0, 0x48}},
      {"delete_8bit_csi_as_utf8",
       "\xc2\x9b"
       "3~",
       {0, 0x53}},
      {"stray_8bit_st",
       "\x9c"
       "a",
       {'a'}},
      {"other_c1_as_utf8",
       "\xc2\x85"
       "a",
       {'a'}},
      // Alt and the enhanced keyboard's keys beside the letters, as Esc and the key; zutty's
      // Alt+Enter in xterm's form for a key with modifiers.
      {"alt_minus", "\x1b-", {0, 0x82}},
      {"alt_equal", "\x1b=", {0, 0x83}},
      {"alt_backspace", "\x1b\x7f", {0, 0x0E}},
      {"alt_backspace_bs", "\x1b\x08", {0, 0x0E}},
      {"alt_enter", "\x1b\r", {0, 0x1C}},
      {"alt_enter_modified_key_form", "\x1b[27;3;13~", {0, 0x1C}},
      {"modified_key_form_shift_letter", "\x1b[27;2;65~", {'A'}},
      {"modified_key_form_ctrl_has_no_code", "\x1b[27;5;44~", {}},
      {"three_numbers_name_no_other_key", "\x1b[1;5;3A", {}},
      // st with keypad transmit, as the program sets it.
      {"shift_home_st", "\x1b[1;2H", {0, 0x47}},
      {"shift_end_st", "\x1b[1;2F", {0, 0x4F}},
      {"shift_delete_st", "\x1b[3;2~", {0, 0x53}},
      // Letters with accents are letters wherever Alt does not set the eighth bit.
      {"e_acute_is_a_letter", "\xc3\xa9", {130}},
      {"accented_lowercase_letters",
       "\xc3\xa8\xc3\xa4\xc3\xb1\xc3\xae\xc3\xa1\xc3\xba",
       {138, 132, 164, 140, 160, 163}},
      {"one_half_is_a_character", "\xc2\xbd", {0xAB}},
      {"lone_eighth_bit_byte_is_nothing", "\xee", {}},
      // Alt that sets the eighth bit, where it is known to: as UTF-8, and as a byte of its own.
      {"alt_n_eighth_bit", "\xc3\xae", {0, 0x31}, kUtf8EighthBitAlt},
      {"alt_m_eighth_bit", "\xc3\xad", {0, 0x32}, kUtf8EighthBitAlt},
      {"alt_a_eighth_bit", "\xc3\xa1", {0, 0x1E}, kUtf8EighthBitAlt},
      {"alt_1_eighth_bit", "\xc2\xb1", {0, 0x78}, kUtf8EighthBitAlt},
      {"alt_0_eighth_bit", "\xc2\xb0", {0, 0x81}, kUtf8EighthBitAlt},
      {"alt_minus_eighth_bit", "\xc2\xad", {0, 0x82}, kUtf8EighthBitAlt},
      {"alt_equal_eighth_bit", "\xc2\xbd", {0, 0x83}, kUtf8EighthBitAlt},
      {"alt_backspace_eighth_bit", "\xc3\xbf", {0, 0x0E}, kUtf8EighthBitAlt},
      {"e_acute_is_alt_i_there", "\xc3\xa9", {0, 0x17}, kUtf8EighthBitAlt},
      {"capital_letter_with_eighth_bit_stays_a_character", "\xc3\x89", {0x90}, kUtf8EighthBitAlt},
      {"alt_n_eighth_bit_byte", "\xee", {0, 0x31}, kUtf8EighthBitAlt},
      {"alt_n_eighth_bit_byte_then_a_key",
       "\xee"
       "1",
       {0, 0x31, '1'},
       kUtf8EighthBitAlt},
      {"alt_n_eighth_bit_bytes_twice",
       "\xee\xee"
       "a",
       {0, 0x31, 0, 0x31, 'a'},
       kUtf8EighthBitAlt},
      {"alt_1_eighth_bit_byte", "\xb1", {0, 0x78}, kUtf8EighthBitAlt},
      {"alt_z_eighth_bit_byte", "\xfa", {0, 0x2C}, kUtf8EighthBitAlt},
      {"utf8_lead_and_one_continuation_broken_off",
       "\xee\x80"
       "a",
       {'a'},
       kUtf8EighthBitAlt},
      // A terminal under a locale of eight bits: a byte a character.
      {"latin1_letters", "\xe9\xe8\xc9\xbd", {130, 138, 0x90, 0xAB}, kLatin1},
      {"latin1_character_without_cp437_form",
       "\xfe"
       "a",
       {'a'},
       kLatin1},
      {"latin1_c1_csi",
       "\x9b"
       "A",
       {0, 0x48},
       kLatin1},
      {"latin1_alt_with_esc",
       "\x1b\xe9"
       "a",
       {'a'},
       kLatin1},
      {"latin1_alt_n_eighth_bit", "\xee\xe9", {0, 0x31, 0, 0x17}, kLatin1EighthBitAlt},
      {"latin1_capital_stays_a_character", "\xc9", {0x90}, kLatin1EighthBitAlt},
      // UTF-8 all the same where a byte a character was expected (a link that did not carry the
      // locale): the letters the PC has.
      {"latin1_utf8_letters", "\xc3\xa9\xc3\x9f\xc3\x84\xc3\xb1", {130, 225, 142, 164}, kLatin1},
      {"latin1_utf8_of_three_bytes", "\xe2\x96\x91", {0xB0}, kLatin1},
      {"latin1_utf8_broken_off_is_a_letter_and_a_key",
       "\xc4"
       "a",
       {142, 'a'},
       kLatin1},
  };
  // The letters in the order of the keyboard, not of the alphabet, because the codes count keys
  // along a row.
  const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  // The code of the leftmost key of each row. The position is added to it: x is the second key of
  // the third row, so 0x2C + 1 = 0x2D, and p is the tenth of the first, 0x10 + 9 = 0x19.
  const int firsts[] = {0x10, 0x1E, 0x2C};
  // The 3 must match the lengths of both arrays above, which are read with the same index.
  for (int r = 0; r < 3; ++r)
    for (int i = 0; rows[r][i] != '\0'; ++i)
      t.push_back(
          {std::string("alt_") + rows[r][i], std::string("\x1b") + rows[r][i], {0, firsts[r] + i}});
  // Digits count on from 0x78 for 1, hence the base of 0x77: Alt+9 is 0x77 + 9 = 0x80.
  for (int d = 1; d <= 9; ++d)
    t.push_back({"alt_" + std::to_string(d), "\x1b" + std::to_string(d), {0, 0x77 + d}});
  // Zero stands to the right of nine on the keyboard, so it takes the code after nine's, 0x81; the
  // loop's formula would give 0x77.
  t.push_back({"alt_0",
               "\x1b"
               "0",
               {0, 0x81}});
  return t;
}

// Adds nothing to its base, which hands a test its row through GetParam. It exists so that the
// table's tests have a suite name of their own.
class KeyDecoderTable : public testing::TestWithParam<KeyCase> {};

// The body runs once per row. The codes are compared as whole lists, so a missing, extra or
// reordered code fails the row.
TEST_P(KeyDecoderTable, Decodes) {
  EXPECT_EQ(decode(GetParam().input, GetParam().form), GetParam().codes);
}

// Names each test after its row instead of its index, so one row can be picked by a filter and
// inserting a row does not rename the others. GoogleTest refuses duplicate names and names with
// characters other than letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Keys, KeyDecoderTable, testing::ValuesIn(key_table()),
                         [](const auto& info) { return info.param.name; });

// The terminal's strings and replies: consumed whole, reported, and never keys, whether they come
// at once or a byte a millisecond; the keys around them stay keys.
struct StringCase {
  // Used as the test's name, with the same limits as in the key table.
  std::string name;
  std::string input;
  // In the order they arrive. For a string, the text leaves out the introducer and the terminator;
  // for a CSI reply it runs from after the introducer through the final letter, as in "?62;4c". A
  // third value of true marks a text that was cut at the length limit.
  Replies replies;
  // Keys sent around the replies, or a key sequence that broke a string off; empty when the input
  // holds replies alone.
  Codes codes;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StringCase.
void PrintTo(const StringCase& c, std::ostream* os) {
  *os << c.name << " \"" << shown(c.input) << '"';
}

// The rows cover the ways a string can begin (Esc and a character, one 8-bit byte, that byte's
// code as UTF-8) and the ways it can end. BEL ends an OSC but is ordinary text inside a DCS, while
// CAN and SUB throw the string away without a reply.
std::vector<StringCase> string_table() {
  // Has to be longer than TerminalReply::kMaxTextBytes, or the row long_string_cut would expect a
  // cut that never happens. The CSI row beside it is built from 300 digits and needs the limit to
  // be no higher than that.
  const std::string long_text(1000, 'x');
  return {
      {"osc_ended_by_bel",
       "\x1b]11;rgb:0000/0000/0000\x07",
       {{Kind::osc, "11;rgb:0000/0000/0000"}},
       {}},
      {"osc_ended_by_st",
       "\x1b]11;rgb:ffff/ffff/ffff\x1b\\",
       {{Kind::osc, "11;rgb:ffff/ffff/ffff"}},
       {}},
      {"dcs", "\x1bP1$r0m\x1b\\", {{Kind::dcs, "1$r0m"}}, {}},
      {"dcs_ignores_bel", "\x1bPa\x07b\x1b\\", {{Kind::dcs, "a\x07b"}}, {}},
      {"sos", "\x1bXnote\x1b\\", {{Kind::sos, "note"}}, {}},
      {"pm", "\x1b^note\x1b\\", {{Kind::pm, "note"}}, {}},
      {"apc_graphics_reply", "\x1b_Gi=31;OK\x1b\\", {{Kind::apc, "Gi=31;OK"}}, {}},
      {"empty_string", "\x1bP\x1b\\", {{Kind::dcs, ""}}, {}},
      {"osc_8bit",
       "\x9d"
       "11;rgb:0/0/0\x9c",
       {{Kind::osc, "11;rgb:0/0/0"}},
       {}},
      {"dcs_8bit",
       "\x90"
       "1$r0m\x9c",
       {{Kind::dcs, "1$r0m"}},
       {}},
      {"sos_8bit",
       "\x98"
       "x\x9c",
       {{Kind::sos, "x"}},
       {}},
      {"pm_8bit",
       "\x9e"
       "x\x9c",
       {{Kind::pm, "x"}},
       {}},
      {"apc_8bit",
       "\x9f"
       "Gi=31;OK\x9c",
       {{Kind::apc, "Gi=31;OK"}},
       {}},
      {"csi_8bit", "\x9b?62;4c", {{Kind::csi, "?62;4c"}}, {}},
      {"osc_as_utf8",
       "\xc2\x9d"
       "11;?\xc2\x9c",
       {{Kind::osc, "11;?"}},
       {}},
      {"dcs_as_utf8_ended_by_esc_st",
       "\xc2\x90"
       "x\x1b\\",
       {{Kind::dcs, "x"}},
       {}},
      {"csi_as_utf8", "\xc2\x9b?62c", {{Kind::csi, "?62c"}}, {}},
      // U+011C is C4 9C: its second byte is not the 8-bit ST.
      {"utf8_text_holding_9c", "\x1b]l\xc4\x9c\x1b\\", {{Kind::osc, "l\xc4\x9c"}}, {}},
      {"device_attributes",
       "\x1b[?63;1;2;4;6;9;15;16;22;28c",
       {{Kind::csi, "?63;1;2;4;6;9;15;16;22;28c"}},
       {}},
      {"device_attributes_empty_last", "\x1b[?62;c", {{Kind::csi, "?62;c"}}, {}},
      {"sixel_geometry", "\x1b[?2;0;1000;1000S", {{Kind::csi, "?2;0;1000;1000S"}}, {}},
      {"text_area", "\x1b[4;528;800t", {{Kind::csi, "4;528;800t"}}, {}},
      {"mode_report_private", "\x1b[?2026;2$y", {{Kind::csi, "?2026;2$y"}}, {}},
      {"mode_report", "\x1b[4;1$y", {{Kind::csi, "4;1$y"}}, {}},
      {"cursor_report_unknown", "\x1b[12;40R", {{Kind::csi, "12;40R"}}, {}},
      {"focus_in", "\x1b[I", {{Kind::csi, "I"}}, {}},
      {"long_string_cut",
       "\x1b]" + long_text + "\x07",
       {{Kind::osc, long_text.substr(0, TerminalReply::kMaxTextBytes), true}},
       {}},
      {"long_csi_cut",
       "\x1b[" + std::string(300, '1') + "~",
       {{Kind::csi, std::string(TerminalReply::kMaxTextBytes, '1'), true}},
       {}},
      {"osc_ended_by_a_bare_esc_rxvt",
       "\x1b]4;255;rgb:eeee/eeee/eeee\x1b",
       {{Kind::osc, "4;255;rgb:eeee/eeee/eeee"}},
       {}},
      {"osc_ended_by_a_bare_esc_then_a_reply_rxvt",
       "\x1b]4;1;rgb:0/0/0\x1b\x1b[?1;2c",
       {{Kind::osc, "4;1;rgb:0/0/0"}, {Kind::csi, "?1;2c"}},
       {}},
      {"cancelled_by_can", "\x1bPabc\x18", {}, {}},
      {"cancelled_by_sub", "\x1b]abc\x1a", {}, {}},
      {"broken_off_by_a_key_sequence", "\x1b]abc\x1b[A", {}, {0, 0x48}},
      {"among_keys",
       "1\x1b]11;rgb:0/0/0\x07"
       "2\x1b[?62c\x1b[A\x1b_Gi=31;OK\x1b\\"
       "3",
       {{Kind::osc, "11;rgb:0/0/0"}, {Kind::csi, "?62c"}, {Kind::apc, "Gi=31;OK"}},
       {'1', '2', 0, 0x48, '3'}},
      {"strings_back_to_back",
       "\x1bPa\x1b\\\x1b]b\x07\x9f"
       "c\x9c",
       {{Kind::dcs, "a"}, {Kind::osc, "b"}, {Kind::apc, "c"}},
       {}},
  };
}

// A separate fixture, because a parameterized suite has one parameter type and these rows also
// carry replies.
class KeyDecoderStrings : public testing::TestWithParam<StringCase> {};

// Runs each row in both ways of feeding and expects the same result, so splitting the input
// between bytes must change neither the replies nor the keys.
TEST_P(KeyDecoderStrings, AreRepliesAndNeverKeys) {
  const StringCase& c = GetParam();
  for (bool byte_by_byte : {false, true}) {
    // The test's name does not tell the two passes apart, so a failure message gets the pass from
    // here.
    SCOPED_TRACE(byte_by_byte ? "a byte a millisecond" : "at once");
    // Uses the default form, UTF-8 without the eighth-bit Alt.
    Decoded decoded = decode_all(c.input, byte_by_byte);
    EXPECT_EQ(decoded.codes, c.codes);
    // Fatal, because the loop below indexes both lists and would read past the end of a shorter
    // one.
    ASSERT_EQ(decoded.replies.size(), c.replies.size());
    for (std::size_t i = 0; i < c.replies.size(); ++i) {
      EXPECT_EQ(decoded.replies[i].kind, c.replies[i].kind) << "reply " << i;
      // Compared in escaped form so that a mismatch prints readable text instead of raw control
      // bytes. Escaping is one to one, so equal output means equal bytes.
      EXPECT_EQ(escaped(decoded.replies[i].text), escaped(c.replies[i].text)) << "reply " << i;
      EXPECT_EQ(decoded.replies[i].cut, c.replies[i].cut) << "reply " << i;
    }
  }
}

// The rows are numbered separately from the key table, and a name may appear in both: focus_in
// does, under a different suite.
INSTANTIATE_TEST_SUITE_P(Strings, KeyDecoderStrings, testing::ValuesIn(string_table()),
                         [](const auto& info) { return info.param.name; });

// Pins the boundary: one millisecond before the pause is over nothing comes out, and at exactly
// its end the key does.
TEST(KeyDecoder, EscIsTheEscKeyOnlyAfterThePause) {
  KeyDecoder decoder;
  decoder.feed(0x1B, 1000);
  // The deadline counts from the arrival of the Esc, not from zero. A caller can use it to know
  // when to call expire.
  ASSERT_EQ(decoder.expiry_ms(), 1000 + KeyDecoder::kEscPauseMs);
  decoder.expire(1000 + KeyDecoder::kEscPauseMs - 1);
  EXPECT_EQ(drain(decoder), Codes{});
  decoder.expire(1000 + KeyDecoder::kEscPauseMs);
  EXPECT_EQ(drain(decoder), Codes{27});
  // With nothing held there is no deadline, so a caller has no reason to wake up.
  EXPECT_FALSE(decoder.expiry_ms().has_value());
}

// The last millisecond at which the letter still joins the Esc: the pair becomes Alt+x, 0 and
// 0x2D, and no 27 is seen.
TEST(KeyDecoder, EscFollowedByALetterInThePauseIsAlt) {
  KeyDecoder decoder;
  decoder.feed(0x1B, 0);
  decoder.feed('x', KeyDecoder::kEscPauseMs - 1);
  EXPECT_EQ(drain(decoder), (Codes{0, 0x2D}));
}

// The gap is measured by feed itself. The old Esc must be settled as 27 before the new byte is
// looked at, or a program that was late to call expire would turn two keys into Alt+x.
TEST(KeyDecoder, EscFollowedByALetterAfterThePauseIsTwoKeys) {
  KeyDecoder decoder;
  decoder.feed(0x1B, 0);
  decoder.feed('x', 100);  // nobody called expire in between: the pause still counts
  EXPECT_EQ(drain(decoder), (Codes{27, 'x'}));
}

// A read may end anywhere, so unfinished bytes have to survive from one feed to the next. The gaps
// of 10 ms must stay shorter than the pause.
TEST(KeyDecoder, SequenceSplitOverTwoReads) {
  KeyDecoder decoder;
  decoder.feed(bytes_of("\x1b[2"), 0);
  EXPECT_EQ(drain(decoder), Codes{});
  // Finishes one sequence and starts another in the same read: Esc [ 2 with 1 ~ is F10, 0x44,
  // while E2 96 is held as the first two bytes of a character.
  decoder.feed(bytes_of("1~\xe2\x96"), 10);
  EXPECT_EQ(drain(decoder), (Codes{0, 0x44}));
  // Completes E2 96 93, U+2593, whose CP437 code is 0xB2.
  decoder.feed(bytes_of("\x93"), 20);
  EXPECT_EQ(drain(decoder), Codes{0xB2});
}

// What was held is discarded rather than typed as separate characters. Joined up, the bytes would
// have been Ctrl+Left; after the pause, the 5 and the D are plain keys.
TEST(KeyDecoder, SequenceCutShortByAPauseIsDropped) {
  KeyDecoder decoder;
  decoder.feed(bytes_of("\x1b[1;"), 0);
  decoder.expire(KeyDecoder::kEscPauseMs);
  decoder.feed(bytes_of("5D"), 100);
  EXPECT_EQ(drain(decoder), (Codes{'5', 'D'}));
}

// Esc P is Alt+P and also a device control string; Esc X, Esc _, Esc ], Esc ^ likewise. A key
// arrives alone and is followed by the terminal's quiet, a reply in one burst.
TEST(KeyDecoder, AnIntroducerFollowedByQuietIsAKey) {
  // Each row gives an introducer and the codes it stands for when nothing follows in time. Alt
  // with a letter has a code; Alt with the punctuation here and the 8-bit introducers have none.
  struct Case {
    const char* name;
    std::string introducer;
    Codes codes;
  } cases[] = {
      {"alt_p", "\x1bP", {0, 0x19}},   {"alt_x", "\x1bX", {0, 0x2D}},
      {"alt_underscore", "\x1b_", {}}, {"alt_bracket", "\x1b]", {}},
      {"alt_caret", "\x1b^", {}},      {"dcs_8bit", "\x90", {}},
      {"osc_as_utf8", "\xc2\x9d", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both passes must agree: the pause counts whether expire reported it or only the time of the
    // next byte shows it.
    for (bool expired_in_between : {false, true}) {
      KeyDecoder decoder;
      decoder.feed(bytes_of(c.introducer), 1000);
      if (expired_in_between) decoder.expire(1000 + KeyDecoder::kEscPauseMs);
      decoder.feed(bytes_of("x\x1b\\"), 1000 + KeyDecoder::kEscPauseMs + 10);
      Codes expected = c.codes;
      expected.push_back('x');
      EXPECT_EQ(drain(decoder), expected);
      EXPECT_TRUE(drain_replies(decoder).empty());
    }
  }
}

// The pause applies to the gap between bytes, not to the whole reply. Each byte comes one
// millisecond before the pause would end, so the reply takes far longer than one pause and must
// still be read as a string, although it starts like Alt+P or Alt+X.
TEST(KeyDecoder, AReplyThatLooksLikeAnAltKeyNeverTypes) {
  KeyDecoder decoder;
  std::int64_t now_ms = 0;
  for (unsigned char c : std::string("\x1bP1$r0m\x1b\\\x1bXx\x1b\\"))
    decoder.feed(c, now_ms += KeyDecoder::kEscPauseMs - 1);  // slow, but one burst
  // A string waits by its own, longer pause, so the time to pass here is kStringPauseMs.
  decoder.expire(now_ms + KeyDecoder::kStringPauseMs);
  EXPECT_EQ(drain(decoder), Codes{});
  Replies replies = drain_replies(decoder);
  // Fatal for the sake of the two indexed reads that follow.
  ASSERT_EQ(replies.size(), 2U);
  EXPECT_EQ(replies[0], (TerminalReply{Kind::dcs, "1$r0m"}));
  EXPECT_EQ(replies[1], (TerminalReply{Kind::sos, "x"}));
}

// With the eighth-bit Alt, 0xEE is either a whole key or the first byte of a three-byte character.
// Only the pause can tell, so the byte is held like an Esc.
TEST(KeyDecoder, ALoneEighthBitByteIsAltOnlyAfterThePause) {
  KeyDecoder decoder;
  decoder.read_as(kUtf8EighthBitAlt);
  decoder.feed(0xC3, 0);  // Alt+n as UTF-8 (U+00EE), its two bytes just within the pause
  decoder.expire(KeyDecoder::kEscPauseMs - 1);
  EXPECT_EQ(drain(decoder), Codes{});
  // The second byte arrives in time and the pair is decoded as one character, U+00EE, which is
  // then read as Alt+n. Had 0xC3 been settled alone, a different key would have come out.
  decoder.feed(0xAE, KeyDecoder::kEscPauseMs - 1);
  EXPECT_EQ(drain(decoder), (Codes{0, 0x31}));
  decoder.feed(0xEE, 100);  // Alt+n as a byte of its own, that UTF-8 would have continued
  decoder.expire(100 + KeyDecoder::kEscPauseMs - 1);
  EXPECT_EQ(drain(decoder), Codes{});
  // The n comes 100 ms after the held byte, so feed first settles that byte as Alt+n and then
  // takes the n as a key of its own.
  decoder.feed('n', 200);
  EXPECT_EQ(drain(decoder), (Codes{0, 0x31, 'n'}));
}

// Every answer the program asks for, as owed while the questions are out.
constexpr AnswerForms kAllForms{.private_csi = true,
                                .secondary_csi = true,
                                .status = true,
                                .window = true,
                                .cursor = true,
                                .dcs = true,
                                .osc = true,
                                .apc = true};
// Owes a single kind of answer, to show that the decoder waits only for what can still come: Esc
// followed later by P is two keys here, since no DCS is expected.
constexpr AnswerForms kStatusOnly{.status = true};

// While the terminal owes answers, a pause inside one (a slow link cuts them anywhere) does not
// end it, whatever the delay; what no answer owed goes on with was typed, and is the key it is;
// without answers owed the same pause ends what came before it.
TEST(KeyDecoder, APauseInsideAnAnswerThatIsDueDoesNotEndIt) {
  // Bytes that arrive together, and when. Times are absolute and must rise from piece to piece;
  // the gap between two pieces is the pause under test.
  struct Piece {
    std::string bytes;
    std::int64_t at_ms;
  };
  // Later than the last piece of each row, so that no answer is still on its way when the limit
  // passes.
  constexpr std::int64_t kDueUntilMs = 5000;
  struct Case {
    const char* name;
    std::vector<Piece> pieces;
    // Empty means that answers_due is not called at all, which gives the ordinary behaviour to
    // compare with.
    std::optional<AnswerForms> due;
    // Codes from before and after the time limit, joined. In esc_key_twice_then_an_answer the
    // first Esc is a key, 27, and the second turns out to begin the answer "[0n", so it types
    // nothing.
    Codes codes;
    Replies replies;
  } cases[] = {
      {"after_the_esc", {{"\x1b", 0}, {"[?64;4c", 2000}}, kAllForms, {}, {{Kind::csi, "?64;4c"}}},
      {"after_the_bracket",
       {{"\x1b[", 0}, {"?64;4c", 2000}},
       kAllForms,
       {},
       {{Kind::csi, "?64;4c"}}},
      {"inside_the_parameters",
       {{"\x1b[?6", 0}, {"4;4c", 200}},
       kAllForms,
       {},
       {{Kind::csi, "?64;4c"}}},
      {"inside_a_string",
       {{"\x1b]4;255;rgb:ee", 0}, {"ee/eeee/eeee\x07", 3000}},
       kAllForms,
       {},
       {{Kind::osc, "4;255;rgb:eeee/eeee/eeee"}}},
      {"after_the_dcs_introducer",
       {{"\x1bP", 0}, {">|XTerm(379)\x1b\\", 900}},
       kAllForms,
       {},
       {{Kind::dcs, ">|XTerm(379)"}}},
      {"in_8bit_form", {{"\x9b?6", 0}, {"2c", 300}}, kAllForms, {}, {{Kind::csi, "?62c"}}},
      {"the_status_alone_after_the_esc",
       {{"\x1b", 0}, {"[0n", 400}},
       kStatusOnly,
       {},
       {{Kind::csi, "0n"}}},
      {"the_status_in_its_middle",
       {{"\x1b[", 0}, {"0n", 400}},
       kStatusOnly,
       {},
       {{Kind::csi, "0n"}}},
      {"the_cursor_place", {{"\x1b[2", 0}, {";3R", 400}}, kAllForms, {}, {{Kind::csi, "2;3R"}}},
      {"esc_key_before_the_answer",
       {{"\x1b", 0}, {"\x1b[0n", 300}},
       kAllForms,
       {27},
       {{Kind::csi, "0n"}}},
      {"esc_key_then_a_letter", {{"\x1b", 0}, {"x", 300}}, kAllForms, {27, 'x'}, {}},
      {"esc_key_then_up", {{"\x1b", 0}, {"\x1b[A", 300}}, kAllForms, {27, 0, 0x48}, {}},
      {"esc_key_twice_then_a_letter", {{"\x1b\x1b", 0}, {"x", 300}}, kAllForms, {27, 27, 'x'}, {}},
      {"esc_key_twice_then_an_answer",
       {{"\x1b\x1b", 0}, {"[0n", 300}},
       kAllForms,
       {27},
       {{Kind::csi, "0n"}}},
      {"esc_key_then_o", {{"\x1b", 0}, {"O", 300}}, kAllForms, {27, 'O'}, {}},
      {"esc_key_then_p_with_no_dcs_owed", {{"\x1b", 0}, {"P", 300}}, kStatusOnly, {27, 'P'}, {}},
      {"esc_key_alone_at_the_time_limit", {{"\x1b", 0}}, kAllForms, {27}, {}},
      {"alt_p_then_a_key", {{"\x1bP", 0}, {"3", 300}}, kAllForms, {0, 0x19, '3'}, {}},
      {"alt_p_alone_at_the_time_limit", {{"\x1bP", 0}}, kAllForms, {0, 0x19}, {}},
      {"alt_x_at_its_own_pause", {{"\x1bX", 0}}, kAllForms, {0, 0x2D}, {}},
      {"alt_p_then_a_reply",
       {{"\x1bP", 0}, {"\x1b[0n", 300}},
       kAllForms,
       {0, 0x19},
       {{Kind::csi, "0n"}}},
      {"alt_bracket_then_a_letter", {{"\x1b[", 0}, {"a", 300}}, kStatusOnly, {'a'}, {}},
      {"a_key_after_a_sequence_cut", {{"\x1b[?6", 0}, {"x", 300}}, kAllForms, {'x'}, {}},
      {"not_due_after_the_esc",
       {{"\x1b", 0}, {"[?64;4c", 200}},
       std::nullopt,
       {27, '[', '?', '6', '4', ';', '4', 'c'},
       {}},
      {"not_due_inside_the_parameters",
       {{"\x1b[?6", 0}, {"4;4c", 200}},
       std::nullopt,
       {'4', ';', '4', 'c'},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    if (c.due) decoder.answers_due(*c.due, kDueUntilMs);
    Codes codes;
    for (const Piece& piece : c.pieces) {
      // Time moves on before the bytes are fed, as it would for a program that waits on expiry_ms.
      // A held byte thus has its chance to be settled too early, which is the mistake these rows
      // look for.
      decoder.expire(piece.at_ms);
      decoder.feed(bytes_of(piece.bytes), piece.at_ms);
    }
    // One millisecond short of the limit, so that codes released by the limit itself can be told
    // from those released earlier.
    decoder.expire(kDueUntilMs - 1);
    codes = drain(decoder);
    decoder.expire(kDueUntilMs);
    Codes rest = drain(decoder);
    // The end of the row's name switches this check on, so renaming such a row drops it silently.
    // It applies to the lone Esc and to Alt+P, which could both still begin an owed answer;
    // alt_x_at_its_own_pause does not match, as no answer owed starts that way.
    if (std::string_view(c.name).ends_with("at_the_time_limit")) {
      EXPECT_EQ(codes, Codes{}) << "settled before the limit";
    }
    codes.insert(codes.end(), rest.begin(), rest.end());
    EXPECT_TRUE(decoder.idle());
    EXPECT_EQ(codes, c.codes);
    // Compares whole replies, so kind, text and the cut mark all have to match, and an answer
    // split between pieces must come out as one.
    EXPECT_EQ(drain_replies(decoder), c.replies);
  }
}

// Answers trickled a byte every 40 ms, as a line of 300 baud carries them, with keys typed
// between them: no key is made of an answer and none typed is lost.
TEST(KeyDecoder, AnswersTrickledAByteAtATimeAreNeverKeys) {
  // Eight answers back to back. The loop below recognises the end of some by their last byte, so
  // no c, backslash or BEL may appear inside a text.
  const std::string answers =
      "\x1b[>19;379;0c\x1bP>|XTerm(379)\x1b\\\x1b[?2;0;1000;1000S\x1b]4;255;rgb:e/e/e\x07"
      "\x1b[?1036;1$y\x1b[2;2R\x1b[?63;1;2;4;6;9;15;16;22;28c\x1b[0n";
  KeyDecoder decoder;
  // Far beyond the time the loop reaches, so the limit never ends an answer here.
  decoder.answers_due(kAllForms, 100'000);
  std::int64_t now_ms = 2000;
  Codes typed;
  int keys = 0;
  int replies = 0;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    decoder.expire(now_ms);
    decoder.feed(static_cast<std::uint8_t>(answers[i]), now_ms);
    // One byte every 40 ms. A key takes a slot of its own, which also delays the rest of the
    // answers.
    now_ms += 40;
    // A key between two answers, as a person types it.
    if (answers[i] == 'c' || answers[i] == '\\' || answers[i] == '\x07') {
      decoder.expire(now_ms);
      decoder.feed('3', now_ms);
      now_ms += 40;
      // Counted rather than written down, so the expected list follows the text above. As it
      // stands there are four: after both answers ending in c, after the DCS and after the OSC.
      ++keys;
    }
    // Emptied after each step, so keys are gathered in the order in which they were released.
    Codes codes = drain(decoder);
    typed.insert(typed.end(), codes.begin(), codes.end());
    replies += static_cast<int>(drain_replies(decoder).size());
  }
  decoder.expire(now_ms + 1000);
  // Parentheses matter: this is a list of that many '3' codes, while braces would make a list of
  // two numbers.
  EXPECT_EQ(typed, Codes(static_cast<std::size_t>(keys), '3'));
  EXPECT_EQ(replies, 8);
}

// The same once the answers are in: the held Esc goes as soon as its own pause is over.
TEST(KeyDecoder, AnEscHeldForAnAnswerGoesOnceNoneIsDue) {
  KeyDecoder decoder;
  decoder.answers_due(kAllForms, 1000);
  decoder.feed(0x1B, 0);
  // While an answer is owed, the Esc may be its first byte, so the deadline is the limit of 1000
  // instead of the Esc's own pause.
  EXPECT_EQ(decoder.expiry_ms(), 1000);
  // Takes the wait back. The Esc already held is judged again from its arrival at 0, so its
  // deadline falls back to the ordinary pause.
  decoder.answers_due(kAllForms, std::nullopt);
  EXPECT_EQ(decoder.expiry_ms(), KeyDecoder::kEscPauseMs);
  decoder.expire(100);
  EXPECT_EQ(drain(decoder), Codes{27});
}

// At the end of the Esc pause the string is still open, so ";OK" joins it and only the q after the
// terminator is a key. If the shorter pause applied, the remaining text would be typed as
// characters.
TEST(KeyDecoder, ReplyStringWaitsLongerThanEsc) {
  KeyDecoder decoder;
  decoder.feed(bytes_of("\x1b_Gi=31"), 0);
  decoder.expire(KeyDecoder::kEscPauseMs);
  decoder.feed(bytes_of(";OK\x1b\\q"), 100);
  EXPECT_EQ(drain(decoder), Codes{'q'});
}

}  // namespace
}  // namespace platform
