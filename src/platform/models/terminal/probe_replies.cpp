#include "platform/models/terminal/probe_replies.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {
namespace {

constexpr char kKittyQueryId[] = "31";
// Numbers above this are nonsense whatever they stand for; they are kept at this, never overflow.
constexpr int kNumberLimit = 1'000'000;

// Parameters such as "62;4;22": numbers separated by ';', an empty one 0. None if anything else is
// among them.
std::optional<std::vector<int>> numbers(std::string_view params) {
  std::vector<int> out;
  int value = 0;
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      value = value >= kNumberLimit / 10 ? kNumberLimit : value * 10 + (c - '0');
    } else if (c == ';') {
      out.push_back(value);
      value = 0;
    } else {
      return std::nullopt;
    }
  }
  out.push_back(value);
  return out;
}

bool plausible_cell(int width_px, int height_px) {
  return width_px >= kMinCellPx && width_px <= kMaxCellPx && height_px >= kMinCellPx &&
         height_px <= kMaxCellPx;
}

enum class KittyAnswer { none, ok, error };

// kitty answers its query with "G", the query's id, ";" and a message: "Gi=31;OK", or an error
// such as "Gi=31;ENOENT:...". A line that echoes the query back carries the query's own keys
// (a=q, s=1, ...) and its payload: no answer at all.
KittyAnswer kitty_answer(std::string_view text) {
  if (!text.starts_with('G')) return KittyAnswer::none;
  const std::size_t semicolon = text.find(';');
  if (semicolon == std::string_view::npos) return KittyAnswer::none;
  std::string_view control = text.substr(1, semicolon - 1);
  const std::string_view message = text.substr(semicolon + 1);
  bool our_id = false;
  while (!control.empty()) {
    const std::size_t comma = control.find(',');
    const std::string_view pair = control.substr(0, comma);
    control = comma == std::string_view::npos ? std::string_view{} : control.substr(comma + 1);
    if (pair.size() < 2 || pair[1] != '=') return KittyAnswer::none;
    const char key = pair[0];
    if (key == 'i') {
      our_id = pair.substr(2) == kKittyQueryId;
    } else if (key != 'I' && key != 'p') {
      return KittyAnswer::none;  // a key only a query carries
    }
  }
  if (!our_id || message.empty()) return KittyAnswer::none;
  return message == "OK" ? KittyAnswer::ok : KittyAnswer::error;
}

// A name the terminal gave (its name and version, XTVERSION's answer).
TerminalName name_of(std::string_view version) {
  return version.starts_with("XTerm(") ? TerminalName::xterm : TerminalName::other;
}

// A question written on the second row, where the screen is drawn over it, and the cursor's place
// after it asked (never on the first row, where the answer would be F3 with a modifier): the
// cursor where it was before.
std::string with_cursor_place(std::string_view question) {
  return "\x1b"
         "7\x1b[2;1H" +
         std::string(question) +
         "\x1b[6n\x1b"
         "8";
}

std::string kitty_query() {
  return std::string("\x1b_Gi=") + kKittyQueryId + ",s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
}

// The terminals whose secondary device attributes say who they are where it matters: they print
// the strings they do not understand.
bool said_it_prints_unknown_strings(int kind, int version) {
  return (kind == 64 && version == 0)       // zutty
         || (kind == 0 && version == 115)   // qterminal (Konsole is 1;115)
         || (kind == 0 && version == 136);  // PuTTY
}

}  // namespace

std::string probe_queries(const ProbeQuestions& questions) {
  std::string q;
  // The secondary device attributes and the name and version: no terminal prints either.
  if (questions.identity) q += "\x1b[>0c\x1b[>0q";
  if (questions.kitty)
    q += questions.kitty_print_check ? with_cursor_place(kitty_query()) : kitty_query();
  // The maximum sixel geometry: the current one is only the window's size of the moment.
  if (questions.sixel_geometry) q += "\x1b[?2;4;0S";
  if (questions.pixel_sizes) q += "\x1b[14t\x1b[16t";  // text area, cell
  // Ended by BEL: rxvt-unicode ends its answer to an ST-ended question with a bare ESC.
  if (questions.palette_256) q += "\x1b]4;255;?\x07";
  if (questions.alt_mode) q += "\x1b[?1036$p";
  if (questions.utf8) q += with_cursor_place("\xc3\xa9");
  // The device attributes with their 0 (the same question, but echoed back it is no key: CSI c
  // alone is Shift+Right), then the status report.
  q += "\x1b[0c\x1b[5n";
  return q;
}

void ProbeReplies::asked(const ProbeQuestions& questions, std::int64_t due_until_ms) {
  const int batch = ++batches_asked_;
  const auto owe = [&](Question question) { owed_.push_back({question, batch, due_until_ms}); };
  if (questions.identity) {
    owe(Question::secondary_attributes);
    owe(Question::version);
  }
  if (questions.kitty) {
    kitty_asked_in = batch;
    owe(Question::kitty);
    if (questions.kitty_print_check) owe(Question::kitty_printed);
  }
  if (questions.sixel_geometry) owe(Question::sixel_geometry);
  if (questions.pixel_sizes) {
    owe(Question::text_area);
    owe(Question::cell);
  }
  if (questions.palette_256) {
    palette_asked_in = batch;
    owe(Question::palette);
  }
  if (questions.alt_mode) {
    alt_mode_asked_in = batch;
    owe(Question::alt_mode);
  }
  if (questions.utf8) owe(Question::utf8);
  owe(Question::attributes);
  owe(Question::status);
}

AnswerForms ProbeReplies::owed(std::int64_t now_ms) const {
  AnswerForms forms;
  for (const Owed& o : owed_) {
    if (o.until_ms <= now_ms) continue;
    switch (o.question) {
      case Question::secondary_attributes: forms.secondary_csi = true; break;
      case Question::version: forms.dcs = true; break;
      case Question::kitty: forms.apc = true; break;
      case Question::palette: forms.osc = true; break;
      case Question::sixel_geometry:
      case Question::alt_mode:
      case Question::attributes: forms.private_csi = true; break;
      case Question::text_area:
      case Question::cell: forms.window = true; break;
      case Question::kitty_printed:
      case Question::utf8: forms.cursor = true; break;
      case Question::status: forms.status = true; break;
    }
  }
  return forms;
}

std::int64_t ProbeReplies::owed_until_ms(std::int64_t now_ms) const {
  std::int64_t until_ms = 0;
  for (const Owed& o : owed_)
    if (o.until_ms > now_ms && o.until_ms > until_ms) until_ms = o.until_ms;
  return until_ms;
}

std::optional<ProbeReplies::Owed> ProbeReplies::claim(Question answered, std::int64_t now_ms) {
  const bool cursor = answered == Question::kitty_printed || answered == Question::utf8;
  for (std::size_t i = 0; i < owed_.size(); ++i) {
    const Question q = owed_[i].question;
    const bool answers =
        q == answered || (cursor && (q == Question::kitty_printed || q == Question::utf8));
    if (!answers) continue;
    const Owed claimed = owed_[i];
    owed_.erase(owed_.begin(), owed_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    if (claimed.question == Question::attributes || claimed.question == Question::status)
      batches_answered_ = std::max(batches_answered_, claimed.batch);
    // The terminal is answering: the rest is due a while longer. But the status report asked
    // after the attributes comes with them, or never.
    for (Owed& o : owed_) o.until_ms = std::max(o.until_ms, now_ms + kAnswersDueMs);
    if (claimed.question == Question::attributes && !owed_.empty() &&
        owed_.front().question == Question::status && owed_.front().batch == claimed.batch)
      owed_.front().until_ms = now_ms + kStatusAfterAttributesMs;
    return claimed;
  }
  return std::nullopt;
}

bool ProbeReplies::take_cursor_place(const std::vector<int>& place, std::int64_t now_ms) {
  if (place.size() != 2 || place[0] != 2) return false;  // asked on the second row only
  const std::optional<Owed> claimed = claim(Question::utf8, now_ms);
  if (!claimed) return false;
  if (claimed->question == Question::utf8) {
    utf8 = place[1] == 2 ? Utf8Shown::yes : Utf8Shown::no;
  } else if (place[1] != 1) {
    printed_kitty_query = true;
    prints_unknown_strings = true;
  }
  return true;
}

bool ProbeReplies::take(const TerminalReply& reply, int cols, int rows, std::int64_t now_ms) {
  if (reply.cut) return false;
  std::string_view text = reply.text;
  if (reply.kind == TerminalReply::Kind::apc) {
    const KittyAnswer answer = kitty_answer(text);
    if (answer == KittyAnswer::none || !claim(Question::kitty, now_ms)) return false;
    if (answer == KittyAnswer::ok) kitty_graphics = true;
    return true;
  }
  if (reply.kind == TerminalReply::Kind::osc) {  // a palette entry's colour: 4;255;rgb:...
    if (!text.starts_with("4;255;rgb:") || !claim(Question::palette, now_ms)) return false;
    palette_256 = true;
    return true;
  }
  if (reply.kind == TerminalReply::Kind::dcs) {  // the name and version: >|XTerm(379)
    if (!text.starts_with(">|") || text.size() < 3) return false;
    claim(Question::version, now_ms);
    if (name == TerminalName::unknown || name == TerminalName::other)
      name = name_of(text.substr(2));
    if (text.substr(2).starts_with("terminology")) prints_unknown_strings = true;
    return true;
  }
  if (reply.kind != TerminalReply::Kind::csi || text.empty()) return false;
  const char final_byte = text.back();
  text.remove_suffix(1);
  const bool private_reply = text.starts_with('?');
  const bool secondary = text.starts_with('>');
  if (private_reply || secondary) text.remove_prefix(1);
  if (final_byte == 'y' && private_reply && text.ends_with('$')) {  // a mode: ?1036;2$y
    text.remove_suffix(1);
    const std::optional<std::vector<int>> mode = numbers(text);
    if (!mode || mode->size() != 2 || (*mode)[0] != 1036 || !claim(Question::alt_mode, now_ms))
      return false;
    const int state = (*mode)[1];  // 1 set, 2 reset, 3 permanently set, 4 permanently reset
    alt_mode = state == 1 || state == 3   ? AltMode::esc
               : state == 2 || state == 4 ? AltMode::eighth_bit
                                          : AltMode::unknown;
    return true;
  }
  const std::optional<std::vector<int>> v = numbers(text);
  if (!v) return false;

  if (final_byte == 'c' && secondary) {  // secondary attributes: a kind, a version, a third
    if (v->size() < 2) return false;     // an echo of the question has one number
    claim(Question::secondary_attributes, now_ms);
    if (name == TerminalName::unknown) name = TerminalName::other;
    if (said_it_prints_unknown_strings((*v)[0], (*v)[1])) prints_unknown_strings = true;
    // zutty's keypad sends digits outside the keypad's application mode.
    if ((*v)[0] == 64 && (*v)[1] == 0) needs_keypad_application = true;
    return true;
  }
  if (final_byte == 'c' && private_reply) {  // device attributes: the class, then features
    if (!claim(Question::attributes, now_ms)) return false;
    for (std::size_t k = 1; k < v->size(); ++k) sixel |= (*v)[k] == 4;
    return true;
  }
  if (final_byte == 'n' && !private_reply && !secondary) {  // the status: 0, all is well
    if (v->size() != 1 || (*v)[0] != 0) return false;       // an echo of the question is a 5
    return claim(Question::status, now_ms).has_value();
  }
  if (final_byte == 'R' && !private_reply && !secondary) return take_cursor_place(*v, now_ms);
  if (private_reply || secondary) {
    if (final_byte != 'S' || !private_reply) return false;
    // Graphics geometry: item 2 (sixel), status 0, W, H.
    if (v->size() != 4 || (*v)[0] != 2 || (*v)[1] != 0) return false;
    const int width = (*v)[2], height = (*v)[3];
    if (width < 1 || height < 1 || width > kMaxSixelGeometryPx || height > kMaxSixelGeometryPx)
      return false;
    if (!claim(Question::sixel_geometry, now_ms)) return false;
    sixel_max_width_px = width;
    sixel_max_height_px = height;
    return true;
  }
  if (final_byte == 't' && v->size() == 3) {
    const int height = (*v)[1], width = (*v)[2];
    if ((*v)[0] == 6 && plausible_cell(width, height)) {  // the cell
      if (!claim(Question::cell, now_ms)) return false;
      cell_width_px = width;
      cell_height_px = height;
      return true;
    }
    if ((*v)[0] == 4 && cols > 0 && rows > 0 && plausible_cell(width / cols, height / rows)) {
      if (!claim(Question::text_area, now_ms)) return false;
      area_cell_width_px = width / cols;  // the text area
      area_cell_height_px = height / rows;
      return true;
    }
  }
  return false;
}

}  // namespace platform
