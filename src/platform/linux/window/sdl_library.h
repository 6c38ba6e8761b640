// SDL2, loaded when the first window opens. The library brings some fifty others with it (sound
// servers, X11, Wayland, codecs); a run in the terminal, or with no display, loads none of them
// and starts as fast as it would without a window to offer.
#pragma once

#include <SDL.h>

#include <string>

namespace platform {

// The SDL functions the window calls, under their own names.
#define CPOINT_SDL_FUNCTIONS(F)     \
  F(SDL_SetHint)                    \
  F(SDL_InitSubSystem)              \
  F(SDL_Quit)                       \
  F(SDL_GetError)                   \
  F(SDL_GetDisplayUsableBounds)     \
  F(SDL_GetDisplayBounds)           \
  F(SDL_CreateWindow)               \
  F(SDL_HideWindow)                 \
  F(SDL_GetWindowFlags)             \
  F(SDL_GetWindowDisplayIndex)      \
  F(SDL_GetWindowPosition)          \
  F(SDL_GetWindowSize)              \
  F(SDL_SetWindowFullscreen)        \
  F(SDL_StartTextInput)             \
  F(SDL_GetTicks64)                 \
  F(SDL_PeepEvents)                 \
  F(SDL_WaitEventTimeout)           \
  F(SDL_GetWindowSurface)           \
  F(SDL_UpdateWindowSurfaceRects)   \
  F(SDL_CreateRGBSurfaceWithFormat) \
  F(SDL_FreeSurface)                \
  F(SDL_LockSurface)                \
  F(SDL_UnlockSurface)              \
  F(SDL_MapRGB)                     \
  F(SDL_FillRects)                  \
  F(SDL_UpperBlit)

struct SdlLibrary {
// NOLINTNEXTLINE(bugprone-macro-parentheses): the argument names a member, it is no value
#define CPOINT_SDL_POINTER(name) decltype(&::name) name = nullptr;
  CPOINT_SDL_FUNCTIONS(CPOINT_SDL_POINTER)
#undef CPOINT_SDL_POINTER
};

// The library, loaded at the first call and kept to the end of the process; nullptr, and the
// reason in `error`, when it is not installed or lacks a function.
const SdlLibrary* sdl_library(std::string& error);

}  // namespace platform
