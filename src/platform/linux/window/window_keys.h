// The window's keys: SDL's scancodes (the place of a key on the board) and modifier state as the
// PC's keys and modifiers, and SDL's key events as the PC's keystrokes.
#pragma once

#include <SDL_events.h>
#include <SDL_keyboard.h>

#include <optional>

#include "platform/models/keys/key_events.h"
#include "platform/models/keys/pc_keyboard.h"

namespace platform {

std::optional<PhysicalKey> physical_key_of(SDL_Scancode scancode);
Modifiers modifiers_of(Uint16 sdl_modifiers);

// One of SDL's events, if it is a key that went down or the text a key typed, handed to `keys`.
// Whatever the user's layout, SDL names a key by its place on the board (its scancode) and
// brings the character the layout typed as text: the PC gets the layout's character for a
// typing key, and its own key at that place for every other key and for Ctrl or Alt with any.
void take_key_event(const SDL_Event& event, KeyEvents& keys);

}  // namespace platform
