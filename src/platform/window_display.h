// The PC's screen in a desktop window of its own (SDL2): the VGA's picture at the largest whole
// scale the window holds, black around it, and the PC's keyboard with its buffer. The window's
// events are handled whenever the program waits for a key or changes the video mode.
#pragma once

#include <SDL_events.h>
#include <SDL_video.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/key_events.h"
#include "platform/key_source.h"
#include "platform/picture_fit.h"
#include "platform/sdl_library.h"
#include "platform/vga_raster.h"

namespace platform {

class WindowDisplay : public Display {
 public:
  static constexpr int kTextCols = 80;
  static constexpr int kTextRows = 25;

  // Opens the window, titled `title`; nullptr, and the reason in `error`, when no window opens.
  static std::unique_ptr<WindowDisplay> open(const std::string& title, std::string& error);
  ~WindowDisplay() override;
  WindowDisplay(const WindowDisplay&) = delete;
  WindowDisplay& operator=(const WindowDisplay&) = delete;

  int text_cols() const override { return kTextCols; }
  int text_rows() const override { return kTextRows; }
  void show_text(TextScreen& screen) override;
  void enter_graphics(ReplyReader& replies) override;
  void show_graphics(const Framebuffer& framebuffer) override;
  void leave_graphics() override;
  void handle_events(unsigned) override {}  // a window has no signals of its own
  void shutdown(TextScreen& screen) override;

  // Waits up to `timeout_ms` (-1: as long as it takes) for a key, keeping the window alive and
  // its cursor blinking meanwhile, and appends the next code of the keyboard buffer.
  KeySource::Status read_keys(std::vector<std::uint8_t>& out, int timeout_ms);

 private:
  WindowDisplay(const SdlLibrary& sdl, SDL_Window* window);
  std::int64_t now_ms() const;
  void close_window();
  void handle_pending_events();
  void handle(const SDL_Event& event);
  void draw_text_now();
  void blink_now();
  // The picture into the window: only what changed since the last time, or everything after the
  // window itself changed.
  void present();

  const SdlLibrary& sdl_;
  SDL_Window* window_;
  SDL_Surface* shadow_ = nullptr;  // for a window whose pixels are not 32-bit
  KeyEvents keys_;
  bool closed_ = false;
  bool text_shown_ = false;  // the picture is of text_cells_, and blinks
  bool window_changed_ = true;
  std::vector<TextCell> text_cells_;  // the text screen last shown, for the blinking
  int cursor_col_ = 0;
  int cursor_row_ = 0;
  std::int64_t next_blink_ms_ = 0;
  ScreenImage picture_;  // what the window is to show
  ScreenImage shown_;    // what it shows
  bool shut_down_ = false;
};

// The window's keyboard as the PC's key source: it delivers the PC's codes, not a terminal's
// bytes.
class WindowKeySource : public KeySource {
 public:
  explicit WindowKeySource(WindowDisplay& window) : window_(window) {}
  Status read(std::vector<std::uint8_t>& out, int timeout_ms) override {
    return window_.read_keys(out, timeout_ms);
  }

 private:
  WindowDisplay& window_;
};

}  // namespace platform
