// The PC's screen in a desktop window of its own (SDL2): the monitor's picture at the largest
// whole scale the window holds, black around it, and the window's keys as the PC's. The window's
// events are handled whenever the program waits for a key or changes the video mode.
#pragma once

#include <SDL_events.h>
#include <SDL_video.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/linux/window/sdl_library.h"
#include "platform/monitor/monitor_display.h"

namespace platform {

class WindowDisplay : public MonitorDisplay {
 public:
  // Opens the window, titled `title`; nullptr, and the reason in `error`, when no window opens.
  static std::unique_ptr<WindowDisplay> open(const std::string& title, std::string& error);
  ~WindowDisplay() override;
  WindowDisplay(const WindowDisplay&) = delete;
  WindowDisplay& operator=(const WindowDisplay&) = delete;

  void enter_graphics() override;
  void leave_graphics() override;
  void shutdown(TextScreen& screen) override;

 private:
  WindowDisplay(const SdlLibrary& sdl, SDL_Window* window);
  std::int64_t now_ms() const override;
  bool take_events() override;
  void wait_for_events(int timeout_ms) override;
  void present() override;
  void close_window();
  void handle(const SDL_Event& event);
  // What the picture is drawn on: the window's own pixels, or a 32-bit copy of them.
  SDL_Surface* canvas_for(SDL_Surface* surface);

  const SdlLibrary& sdl_;
  SDL_Window* window_;
  SDL_Surface* shadow_ = nullptr;  // for a window whose pixels are not 32-bit
  bool closed_ = false;
  bool shut_down_ = false;
};

}  // namespace platform
