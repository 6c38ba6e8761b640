// The PC's screen in a desktop window of its own (SDL2): the monitor's picture at the largest
// whole scale the window holds (reduced, with no drawn pixel lost, in a window smaller than the
// PC's), black around it, and the window's keys as the PC's; full screen at a double click. The
// window's events are taken whenever the program waits for a key.
#pragma once

#include <SDL_events.h>
#include <SDL_video.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/linux/window/sdl_library.h"
#include "platform/monitor/surface.h"

namespace platform {

class WindowSurface final : public Surface {
 public:
  // Opens the window, titled `title`; nullptr, and the reason in `error`, when no window opens.
  static std::unique_ptr<WindowSurface> open(const std::string& title, std::string& error);
  ~WindowSurface() override;
  WindowSurface(const WindowSurface&) = delete;
  WindowSurface& operator=(const WindowSurface&) = delete;

  std::int64_t now_ms() const override;
  Events take_events(KeyEvents& keys) override;
  void wait_for_events(int timeout_ms) override;
  void present(VgaMonitor& monitor) override;
  void close() override;

 private:
  WindowSurface(const SdlLibrary& sdl, SDL_Window* window);
  void handle(const SDL_Event& event, KeyEvents& keys, Events& events);
  // Full screen, at the desktop's own size, or back from it.
  void toggle_full_screen();
  // What the picture is drawn on: the window's own pixels, or a 32-bit copy of them.
  SDL_Surface* canvas_for(SDL_Surface* surface);

  const SdlLibrary& sdl_;
  SDL_Window* window_;
  SDL_Surface* shadow_ = nullptr;  // for a window whose pixels are not 32-bit
  bool closed_by_user_ = false;
  bool closed_ = false;
};

}  // namespace platform
