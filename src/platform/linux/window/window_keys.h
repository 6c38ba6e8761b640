// The window's keys: SDL's scancodes (the place of a key on the board) and modifier state as the
// PC's keys and modifiers.
#pragma once

#include <SDL_keyboard.h>

#include <optional>

#include "platform/models/keys/pc_keyboard.h"

namespace platform {

std::optional<PhysicalKey> physical_key_of(SDL_Scancode scancode);
Modifiers modifiers_of(Uint16 sdl_modifiers);

}  // namespace platform
