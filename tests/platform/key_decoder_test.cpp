#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

using Codes = std::vector<int>;

std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// Feeds everything at once, then lets the terminal fall quiet.
Codes decode(const std::string& input) {
  KeyDecoder decoder;
  decoder.feed(bytes_of(input), 0);
  decoder.expire(10'000);
  Codes codes;
  while (auto code = decoder.next_code()) codes.push_back(*code);
  EXPECT_TRUE(decoder.idle()) << "bytes left over";
  return codes;
}

struct KeyCase {
  std::string name;
  std::string input;
  Codes codes;
};

std::vector<KeyCase> key_table() {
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
      {"ctrl_at", std::string(1, '\0'), {0, 0x03}},
      {"alt_uppercase_is_alt_letter", "\x1bQ", {0, 0x10}},
      {"alt_punctuation_has_no_code", "\x1b,", {}},
      {"alt_o_alone", "\x1bO", {0, 0x18}},
      {"esc_esc", "\x1b\x1b", {27, 27}},
      {"utf8_with_cp437_form", "\xc3\xa9\xe2\x96\x91", {0x82, 0xB0}},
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
  };
  const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  const int firsts[] = {0x10, 0x1E, 0x2C};
  for (int r = 0; r < 3; ++r)
    for (int i = 0; rows[r][i] != '\0'; ++i)
      t.push_back(
          {std::string("alt_") + rows[r][i], std::string("\x1b") + rows[r][i], {0, firsts[r] + i}});
  for (int d = 1; d <= 9; ++d)
    t.push_back({"alt_" + std::to_string(d), "\x1b" + std::to_string(d), {0, 0x77 + d}});
  t.push_back({"alt_0",
               "\x1b"
               "0",
               {0, 0x81}});
  return t;
}

class KeyDecoderTable : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyDecoderTable, Decodes) { EXPECT_EQ(decode(GetParam().input), GetParam().codes); }

INSTANTIATE_TEST_SUITE_P(Keys, KeyDecoderTable, testing::ValuesIn(key_table()),
                         [](const auto& info) { return info.param.name; });

Codes drain(KeyDecoder& decoder) {
  Codes codes;
  while (auto code = decoder.next_code()) codes.push_back(*code);
  return codes;
}

TEST(KeyDecoder, EscIsTheEscKeyOnlyAfterThePause) {
  KeyDecoder decoder;
  decoder.feed(0x1B, 1000);
  ASSERT_EQ(decoder.expiry_ms(), 1000 + KeyDecoder::kEscPauseMs);
  decoder.expire(1000 + KeyDecoder::kEscPauseMs - 1);
  EXPECT_EQ(drain(decoder), Codes{});
  decoder.expire(1000 + KeyDecoder::kEscPauseMs);
  EXPECT_EQ(drain(decoder), Codes{27});
  EXPECT_FALSE(decoder.expiry_ms().has_value());
}

TEST(KeyDecoder, EscFollowedByALetterInThePauseIsAlt) {
  KeyDecoder decoder;
  decoder.feed(0x1B, 0);
  decoder.feed('x', KeyDecoder::kEscPauseMs - 1);
  EXPECT_EQ(drain(decoder), (Codes{0, 0x2D}));
}

TEST(KeyDecoder, EscFollowedByALetterAfterThePauseIsTwoKeys) {
  KeyDecoder decoder;
  decoder.feed(0x1B, 0);
  decoder.feed('x', 100);  // nobody called expire in between: the pause still counts
  EXPECT_EQ(drain(decoder), (Codes{27, 'x'}));
}

TEST(KeyDecoder, SequenceSplitOverTwoReads) {
  KeyDecoder decoder;
  decoder.feed(bytes_of("\x1b[2"), 0);
  EXPECT_EQ(drain(decoder), Codes{});
  decoder.feed(bytes_of("1~\xe2\x96"), 10);
  EXPECT_EQ(drain(decoder), (Codes{0, 0x44}));
  decoder.feed(bytes_of("\x93"), 20);
  EXPECT_EQ(drain(decoder), Codes{0xB2});
}

TEST(KeyDecoder, SequenceCutShortByAPauseIsDropped) {
  KeyDecoder decoder;
  decoder.feed(bytes_of("\x1b[1;"), 0);
  decoder.expire(KeyDecoder::kEscPauseMs);
  decoder.feed(bytes_of("5D"), 100);
  EXPECT_EQ(drain(decoder), (Codes{'5', 'D'}));
}

TEST(KeyDecoder, ReplyStringWaitsLongerThanEsc) {
  KeyDecoder decoder;
  decoder.feed(bytes_of("\x1b_Gi=31"), 0);
  decoder.expire(KeyDecoder::kEscPauseMs);
  decoder.feed(bytes_of(";OK\x1b\\q"), 100);
  EXPECT_EQ(drain(decoder), Codes{'q'});
}

}  // namespace
}  // namespace platform
