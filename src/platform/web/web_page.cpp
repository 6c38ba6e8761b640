#include "platform/web/web_page.h"

#include <emscripten.h>

#include <array>

// The JavaScript of each call runs in the page; `Module.pc` is the page's half (web/pc.js).

// clang-format off
EM_JS(int, cpoint_canvas_width, (), { return Module.pc.canvas.width; });
EM_JS(int, cpoint_canvas_height, (), { return Module.pc.canvas.height; });

EM_JS(void, cpoint_show_pixels, (const void* rgba, int width, int height, int x, int y, int w, int h), {
  const bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
  Module.pc.show(new ImageData(bytes, width, height), x, y, w, h);
});

// Copies the next key event into the buffers; 0 when none is waiting.
EM_JS(int, cpoint_next_key_event, (char* code, int code_size, char* typed, int typed_size, int* modifiers), {
  const event = Module.pc.nextKey();
  if (!event) return 0;
  stringToUTF8(event.code, code, code_size);
  stringToUTF8(event.typed, typed, typed_size);
  HEAP32[modifiers >> 2] = event.modifiers;
  return 1;
});

// 0 a key, 1 the time passed, 2 stopped. Once main has waited, its return goes to nobody: the
// first wait asks to hear of it, to end the program as a return from main does (exit).
EM_JS(int, cpoint_wait, (int timeout_ms), {
  if (!Module.pc.endAwaited) {
    Module.pc.endAwaited = true;
    const ended = e => { if (!(e instanceof ExitStatus)) throw e; };
    Promise.resolve().then(() => Asyncify.whenDone()).then(status => {
      try { exit(status); } catch (e) { ended(e); }
    }, ended);
  }
  return Asyncify.handleSleep(wakeUp => Module.pc.wait(timeout_ms, wakeUp));
});

// Copies the key the page asks about into the buffers.
EM_JS(void, cpoint_asked_key, (char* code, int code_size, int* modifiers), {
  stringToUTF8(Module.pc.askedKey.code, code, code_size);
  HEAP32[modifiers >> 2] = Module.pc.askedKey.modifiers;
});

EM_JS(double, cpoint_now_ms, (), { return performance.now(); });

EM_JS(void, cpoint_key_wait_begins, (), { Module.pc.keyWait(); });

EM_JS(void, cpoint_take_standard_output, (void* stream), { Module.pc.console = stream; });
EM_JS(void, cpoint_give_standard_output_back, (), { Module.pc.console = 0; });
// clang-format on

namespace platform::page {
namespace {

// The bits of the modifiers in a key event, as web/pc.js packs them.
enum ModifierBit : int { kShift = 1, kCtrl = 2, kAlt = 4, kCapsLock = 8, kNumLock = 16 };

Modifiers modifiers_of(int bits) {
  Modifiers modifiers;
  modifiers.shift = (bits & kShift) != 0;
  modifiers.ctrl = (bits & kCtrl) != 0;
  modifiers.alt = (bits & kAlt) != 0;
  modifiers.caps_lock = (bits & kCapsLock) != 0;
  modifiers.num_lock = (bits & kNumLock) != 0;
  return modifiers;
}

}  // namespace

PictureSize canvas_size() { return {cpoint_canvas_width(), cpoint_canvas_height()}; }

void show_pixels(const std::uint32_t* rgba, int width_px, int height_px, PixelRect rect) {
  cpoint_show_pixels(rgba, width_px, height_px, rect.x, rect.y, rect.width, rect.height);
}

std::optional<KeyEvent> next_key_event() {
  // The longest name of a key is "NumpadSubtract"; one typed character is four bytes of UTF-8.
  std::array<char, 32> code{};
  std::array<char, 16> typed{};
  int bits = 0;
  if (cpoint_next_key_event(code.data(), static_cast<int>(code.size()), typed.data(),
                            static_cast<int>(typed.size()), &bits) == 0)
    return std::nullopt;
  return KeyEvent{code.data(), typed.data(), modifiers_of(bits)};
}

Wake wait(int timeout_ms) {
  switch (cpoint_wait(timeout_ms)) {
    case 0: return Wake::key;
    case 1: return Wake::timeout;
    default: return Wake::stop;
  }
}

std::int64_t now_ms() { return static_cast<std::int64_t>(cpoint_now_ms()); }

void key_wait_begins() { cpoint_key_wait_begins(); }

void take_standard_output(void* stream) { cpoint_take_standard_output(stream); }

void give_standard_output_back() { cpoint_give_standard_output_back(); }

}  // namespace platform::page

// Whether the PC makes anything of the key the page asks about (Module.pc.askedKey): the page
// leaves a key the PC gives nothing for to the browser, as its zoom (Ctrl+=) or a key the PC's
// board does not have. The page asks while the program waits.
extern "C" EMSCRIPTEN_KEEPALIVE int cpoint_key_gives_codes() {
  std::array<char, 32> code{};
  int bits = 0;
  cpoint_asked_key(code.data(), static_cast<int>(code.size()), &bits);
  const std::optional<platform::PhysicalKey> key = platform::physical_key_named(code.data());
  return key && !platform::pc_key_codes(*key, platform::page::modifiers_of(bits)).empty() ? 1 : 0;
}
