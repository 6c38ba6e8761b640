// The floor of a key in a window: a bare SDL2 program with a window of the program's size on the
// same X display, which at every key redraws one cell of the PC's text (9 x 16 pixels, twice as
// large in this window) in its window's own pixels and hands it to the server, and at 3 or x, as
// a picture comes or goes, the whole window, until 6.
#include <SDL2/SDL.h>

int main() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("cpoint-demo floor", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, 1440, 960, SDL_WINDOW_RESIZABLE);
  if (window == nullptr) return 1;
  SDL_StartTextInput();
  Uint8 shade = 0;
  for (SDL_Event event; SDL_WaitEvent(&event) != 0;) {
    if (event.type == SDL_QUIT) break;
    if (event.type != SDL_KEYDOWN) continue;
    const SDL_Keycode key = event.key.keysym.sym;
    if (key == SDLK_6) break;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    shade = static_cast<Uint8>(shade + 85);
    const SDL_Rect cell{0, 0, 18, 32};
    const SDL_Rect all{0, 0, surface->w, surface->h};
    const SDL_Rect& drawn = key == SDLK_3 || key == SDLK_x ? all : cell;
    SDL_FillRect(surface, &drawn, SDL_MapRGB(surface->format, shade, shade, 0));
    SDL_UpdateWindowSurfaceRects(window, &drawn, 1);
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
