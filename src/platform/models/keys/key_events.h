// A desktop's key events as the PC's keystrokes. A window hears of a key twice: that it went
// down, by its place on the board, and then the text it typed in the user's own layout. A typing
// key without Ctrl or Alt is the character of its text, or the PC's own character for it when no
// text comes; every other key is the PC's code for it, and its text, if any, is not a key. No I/O.
#pragma once

#include <optional>
#include <string_view>

#include "platform/models/keys/key_buffer.h"
#include "platform/models/keys/pc_keyboard.h"

namespace platform {

class KeyEvents {
 public:
  void key_down(PhysicalKey key, Modifiers modifiers);
  void text(std::string_view utf8);
  // The events that arrived together are all handled: a typing key whose text did not come
  // with it is taken as the PC's character for it.
  void events_done();

  KeyBuffer& buffer() { return buffer_; }

 private:
  void settle();

  KeyBuffer buffer_;
  std::optional<PcKeyCodes> awaiting_text_;  // a typing key's own codes, until its text comes
};

}  // namespace platform
