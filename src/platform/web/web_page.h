// The page around the PC, as the web device sees it: the canvas that shows the PC's screen, the
// key events the page has caught, the page's clock, and the wait for them that lets the page
// live meanwhile. The page's own half is web/pc.js; these calls are the only way between them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/models/keys/pc_keyboard.h"
#include "platform/models/video/picture_fit.h"

namespace platform::page {

// The canvas's size in its own (device) pixels, as the page has laid it out.
PictureSize canvas_size();
// Shows `rect` of `rgba`, a picture of the canvas's size (`width_px` wide), on the canvas.
void show_pixels(const std::uint32_t* rgba, int width_px, int height_px, PixelRect rect);

// A key that went down on the page: its place on the board (KeyboardEvent.code), the character
// it typed in the user's layout if it typed one (KeyboardEvent.key), and the modifiers.
struct KeyEvent {
  std::string code;
  std::string typed;
  Modifiers modifiers;
};
std::optional<KeyEvent> next_key_event();

enum class Wake {
  key,      // a key event is waiting
  timeout,  // the time asked for passed
  stop,     // the page has stopped the PC: no key will ever come
};
// Waits up to `timeout_ms` (-1: as long as it takes) without holding up the page: the program's
// stack is put aside meanwhile and taken up again when the wait ends.
Wake wait(int timeout_ms);

// Milliseconds of the page's steady clock.
std::int64_t now_ms();

// The program waits for a key: what it did so far is in its recording, for the page to show.
void key_wait_begins();

// From now on the page hands each byte of standard output to `stream`, through
// cpoint_console_byte; until it is given back, when they are the page's messages again.
void take_standard_output(void* stream);
void give_standard_output_back();

}  // namespace platform::page
