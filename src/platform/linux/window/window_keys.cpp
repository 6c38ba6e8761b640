/*
 * Turns SDL's keyboard events into calls on a KeyEvents. A key going down is looked up by its
 * place on the board and passed on with the modifiers stored in the same event; typed text is
 * passed on as it comes. A place with no PC key yields nullopt, and that key press is dropped. No
 * state is kept between events, so nothing here joins a key to the text it typed.
 */
#include "platform/linux/window/window_keys.h"

namespace platform {

std::optional<PhysicalKey> physical_key_of(SDL_Scancode scancode) {
  using K = PhysicalKey;
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    // SDL counts the letters alphabetically, the PC row by row.
    constexpr K kLetters[] = {K::key_a, K::key_b, K::key_c, K::key_d, K::key_e, K::key_f, K::key_g,
                              K::key_h, K::key_i, K::key_j, K::key_k, K::key_l, K::key_m, K::key_n,
                              K::key_o, K::key_p, K::key_q, K::key_r, K::key_s, K::key_t, K::key_u,
                              K::key_v, K::key_w, K::key_x, K::key_y, K::key_z};
    // SDL_SCANCODE_C is 2 past SDL_SCANCODE_A and picks key_c, wherever PhysicalKey puts it.
    return kLetters[scancode - SDL_SCANCODE_A];
  }
  // SDL_SCANCODE_3 is 2 past SDL_SCANCODE_1 and gives the value 2 past digit_1: PhysicalKey must
  // keep its digits consecutive, with 0 after 9.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0)  // 1 to 9, then 0, on both
    return static_cast<K>(static_cast<int>(K::digit_1) + (scancode - SDL_SCANCODE_1));
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
    return static_cast<K>(static_cast<int>(K::f1) + (scancode - SDL_SCANCODE_F1));
  // The same offset needs numpad_1 to numpad_9 consecutive; the keypad's 0 is left to the switch.
  if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
    return static_cast<K>(static_cast<int>(K::numpad_1) + (scancode - SDL_SCANCODE_KP_1));
  switch (scancode) {
    case SDL_SCANCODE_GRAVE: return K::backquote;
    case SDL_SCANCODE_MINUS: return K::minus;
    case SDL_SCANCODE_EQUALS: return K::equal;
    case SDL_SCANCODE_LEFTBRACKET: return K::bracket_left;
    case SDL_SCANCODE_RIGHTBRACKET: return K::bracket_right;
    // The key beside Enter, and the extra one beside the left Shift of 102-key boards.
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH:
    case SDL_SCANCODE_NONUSBACKSLASH: return K::backslash;
    case SDL_SCANCODE_SEMICOLON: return K::semicolon;
    case SDL_SCANCODE_APOSTROPHE: return K::quote;
    case SDL_SCANCODE_COMMA: return K::comma;
    case SDL_SCANCODE_PERIOD: return K::period;
    case SDL_SCANCODE_SLASH: return K::slash;
    case SDL_SCANCODE_SPACE: return K::space;
    case SDL_SCANCODE_ESCAPE: return K::escape;
    case SDL_SCANCODE_BACKSPACE: return K::backspace;
    case SDL_SCANCODE_TAB: return K::tab;
    case SDL_SCANCODE_RETURN: return K::enter;
    case SDL_SCANCODE_INSERT: return K::insert;
    case SDL_SCANCODE_DELETE: return K::del;
    case SDL_SCANCODE_HOME: return K::home;
    case SDL_SCANCODE_END: return K::end;
    case SDL_SCANCODE_PAGEUP: return K::page_up;
    case SDL_SCANCODE_PAGEDOWN: return K::page_down;
    case SDL_SCANCODE_UP: return K::arrow_up;
    case SDL_SCANCODE_DOWN: return K::arrow_down;
    case SDL_SCANCODE_LEFT: return K::arrow_left;
    case SDL_SCANCODE_RIGHT: return K::arrow_right;
    case SDL_SCANCODE_KP_0: return K::numpad_0;
    case SDL_SCANCODE_KP_PERIOD: return K::numpad_decimal;
    case SDL_SCANCODE_KP_ENTER: return K::numpad_enter;
    case SDL_SCANCODE_KP_PLUS: return K::numpad_add;
    case SDL_SCANCODE_KP_MINUS: return K::numpad_subtract;
    case SDL_SCANCODE_KP_MULTIPLY: return K::numpad_multiply;
    case SDL_SCANCODE_KP_DIVIDE: return K::numpad_divide;
    // Shift, Ctrl, Alt and the lock keys end here too: they count only as modifiers of another
    // key.
    default: return std::nullopt;  // keys the PC's keyboard does not have
  }
}

Modifiers modifiers_of(Uint16 sdl_modifiers) {
  Modifiers m;
  // KMOD_SHIFT, like KMOD_CTRL and KMOD_ALT, joins the left and right keys' bits, so either one is
  // enough.
  m.shift = (sdl_modifiers & KMOD_SHIFT) != 0;
  m.ctrl = (sdl_modifiers & KMOD_CTRL) != 0;
  // AltGr of the European layouts is KMOD_MODE, not Alt: it types characters.
  m.alt = (sdl_modifiers & KMOD_ALT) != 0;
  // The lock bits say that the lock is on, not that its key is held.
  m.caps_lock = (sdl_modifiers & KMOD_CAPS) != 0;
  m.num_lock = (sdl_modifiers & KMOD_NUM) != 0;
  return m;
}

void take_key_event(const SDL_Event& event, KeyEvents& keys) {
  switch (event.type) {
    case SDL_KEYDOWN:
      // A held key comes again as further SDL_KEYDOWN events; their repeat mark is not looked at,
      // so they are passed on like the first.
      if (auto key = physical_key_of(event.key.keysym.scancode))
        keys.key_down(*key, modifiers_of(event.key.keysym.mod));
      break;
    case SDL_TEXTINPUT: keys.text(event.text.text); break;
    default: break;
  }
}

}  // namespace platform
