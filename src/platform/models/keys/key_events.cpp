#include "platform/models/keys/key_events.h"

#include "platform/models/text/cp437.h"

namespace platform {
namespace {

// The next character of UTF-8 text, from `at` on; none for a broken sequence, which is skipped.
std::optional<char32_t> next_character(std::string_view text, std::size_t& at) {
  auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead > 0xF4) return std::nullopt;
  char32_t value = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80)
      return std::nullopt;
    value = (value << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
  }
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return std::nullopt;
  return value;
}

}  // namespace

void KeyEvents::key_down(PhysicalKey key, Modifiers modifiers) {
  settle();
  PcKeyCodes codes = pc_key_codes(key, modifiers);
  if (is_typing_key(key) && !modifiers.ctrl && !modifiers.alt) {
    awaiting_text_ = codes;
  } else {
    buffer_.push(codes);
  }
}

void KeyEvents::text(std::string_view utf8) {
  if (!awaiting_text_) return;  // the text of Alt+N, or of a key the PC does not know
  awaiting_text_.reset();
  for (std::size_t at = 0; at < utf8.size();) {
    std::optional<char32_t> character = next_character(utf8, at);
    if (!character) continue;
    // Control characters are no text; a character the PC cannot show is no key of its.
    if (*character < 0x20 || *character == 0x7F) continue;
    if (auto code = unicode_to_cp437(*character)) buffer_.push(PcKeyCodes::character(*code));
  }
}

void KeyEvents::events_done() { settle(); }

void KeyEvents::settle() {
  if (awaiting_text_) buffer_.push(*awaiting_text_);
  awaiting_text_.reset();
}

}  // namespace platform
