// Bare SDL2 programs with a window of the program's size on the same X display, which take each
// wait's events as the program does (one pump, then the queue as it stands) and at every key
// redraw one cell of the PC's text (9 x 16 pixels, twice as large in this window) in the
// window's own pixels and hand it to the server, until 6. At 3 or x, as a picture comes or goes:
//
//   sdl_window                  the floor: the whole window filled
//   sdl_window GRAPHICS TEXT    the peer: the picture of that file (3) or of the other (x)
//                               converted from its palette and scaled to the window by SDL, as
//                               large as it fits at a whole scale, black around it
//
// A picture's file: its width and height as two 16-bit little-endian numbers, its sixteen colours
// as RGB, then a byte a pixel, rows from the top.
#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace {

// An 8-bit surface of a picture's file, its palette its colours; nullptr if it cannot be read.
SDL_Surface* read_picture(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return nullptr;
  std::array<unsigned char, 4 + 48> head{};
  SDL_Surface* picture = nullptr;
  if (std::fread(head.data(), 1, head.size(), file) == head.size()) {
    const int width = head[0] | (head[1] << 8);
    const int height = head[2] | (head[3] << 8);
    picture = SDL_CreateRGBSurfaceWithFormat(0, width, height, 8, SDL_PIXELFORMAT_INDEX8);
  }
  if (picture != nullptr) {
    std::array<SDL_Color, 16> colors{};
    for (std::size_t i = 0; i < colors.size(); ++i)
      colors[i] = {head[4 + 3 * i], head[5 + 3 * i], head[6 + 3 * i], 255};
    SDL_SetPaletteColors(picture->format->palette, colors.data(), 0, 16);
    for (int y = 0; y < picture->h; ++y) {
      auto* row = static_cast<unsigned char*>(picture->pixels) +
                  static_cast<std::ptrdiff_t>(y) * picture->pitch;
      if (std::fread(row, 1, static_cast<std::size_t>(picture->w), file) !=
          static_cast<std::size_t>(picture->w)) {
        SDL_FreeSurface(picture);
        picture = nullptr;
        break;
      }
    }
  }
  std::fclose(file);
  return picture;
}

// The picture at the largest whole scale the window holds, centred, black around it.
void draw_picture(SDL_Surface* picture, SDL_Surface* window) {
  const int scale = std::max(1, std::min(window->w / picture->w, window->h / picture->h));
  SDL_Rect place{(window->w - picture->w * scale) / 2, (window->h - picture->h * scale) / 2,
                 picture->w * scale, picture->h * scale};
  SDL_FillRect(window, nullptr, SDL_MapRGB(window->format, 0, 0, 0));
  SDL_BlitScaled(picture, nullptr, window, &place);
}

}  // namespace

int main(int argc, char** argv) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 1;
  const bool peer = argc == 3;
  SDL_Surface* pictures[2] = {nullptr, nullptr};
  if (peer) {
    pictures[0] = read_picture(argv[1]);
    pictures[1] = read_picture(argv[2]);
    if (pictures[0] == nullptr || pictures[1] == nullptr) return 1;
  }
  SDL_Window* window =
      SDL_CreateWindow(peer ? "cpoint-demo peer" : "cpoint-demo floor", SDL_WINDOWPOS_CENTERED,
                       SDL_WINDOWPOS_CENTERED, 1440, 960, SDL_WINDOW_RESIZABLE);
  if (window == nullptr) return 1;
  SDL_StartTextInput();
  Uint8 shade = 0;
  std::vector<SDL_Event> events(16);
  for (bool running = true; running;) {
    SDL_WaitEventTimeout(nullptr, -1);
    for (int count = 0; running && (count = SDL_PeepEvents(events.data(), 16, SDL_GETEVENT,
                                                           SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0;) {
      for (int i = 0; i < count; ++i) {
        const SDL_Event& event = events[static_cast<std::size_t>(i)];
        if (event.type == SDL_QUIT) running = false;
        if (event.type != SDL_KEYDOWN) continue;
        const SDL_Keycode key = event.key.keysym.sym;
        if (key == SDLK_6) running = false;
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        shade = static_cast<Uint8>(shade + 85);
        const SDL_Rect cell{0, 0, 18, 32};
        const SDL_Rect all{0, 0, surface->w, surface->h};
        const bool whole = key == SDLK_3 || key == SDLK_x;
        if (whole && peer) {
          draw_picture(pictures[key == SDLK_3 ? 0 : 1], surface);
        } else {
          SDL_FillRect(surface, whole ? &all : &cell, SDL_MapRGB(surface->format, shade, shade, 0));
        }
        SDL_UpdateWindowSurfaceRects(window, whole ? &all : &cell, 1);
      }
    }
  }
  for (SDL_Surface* picture : pictures) SDL_FreeSurface(picture);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
