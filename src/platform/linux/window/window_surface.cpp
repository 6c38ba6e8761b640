#include "platform/linux/window/window_surface.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/linux/window/window_keys.h"
#include "platform/linux/window/x_connection.h"
#include "platform/linux/window/x_errors.h"
#include "platform/monitor/monitor_display.h"

namespace platform {
namespace {

// The window holds the widest picture (text mode's 720) and the tallest (graphics' 480) at one
// scale, so that no mode change needs a smaller one.
constexpr PictureSize kLargestPicture{vga::kCellWidthPx * MonitorDisplay::kTextCols, 480};
// Room left on the desktop for the window's frame and title.
constexpr int kFrameAllowancePx = 64;

// The desktops a window may open on, as SDL names them: X11 first, which Wayland desktops also
// run, then Wayland itself. Never SDL's others (the console's own video, none at all).
std::string desktop_video_drivers() {
  std::string drivers;
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  if (set("DISPLAY")) drivers = "x11";
  if (set("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
  return drivers;
}

// SDL tries X first when the desktop has it, unless SDL_VIDEODRIVER names others.
bool tries_x(const std::string& drivers) {
  const char* forced = std::getenv("SDL_VIDEODRIVER");
  if (forced != nullptr && *forced != '\0')
    return std::string(forced).find("x11") != std::string::npos;
  return drivers.starts_with("x11");
}

int starting_scale(const SdlLibrary& sdl) {
  SDL_Rect usable{};
  if (sdl.SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  int scale = std::min(usable.w / kLargestPicture.width_px,
                       (usable.h - kFrameAllowancePx) / kLargestPicture.height_px);
  return std::max(scale, 1);
}

}  // namespace

std::unique_ptr<WindowSurface> WindowSurface::open(const std::string& title, std::string& error) {
  const SdlLibrary* sdl = sdl_library(error);
  if (sdl == nullptr) return nullptr;
  // SIGINT and SIGTERM end the program as they do in a terminal, not as a request to close.
  sdl->SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The picture is drawn here, pixel for pixel: the window's own pixels are enough, with no
  // graphics library under them to load and start.
  sdl->SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  const std::string drivers = desktop_video_drivers();
  if (drivers.empty() && std::getenv("SDL_VIDEODRIVER") == nullptr) {
    error = "no desktop: DISPLAY and WAYLAND_DISPLAY are not set";
    return nullptr;
  }
  sdl->SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());  // SDL_VIDEODRIVER, if set, comes first
  // A desktop without a session bus of its own (a remote X session, a bare X server): SDL would
  // start one for the window's screen saver and input method and leave it running after the
  // program. It is told there is none.
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
  if (tries_x(drivers)) {
    error = x_connection::why_it_does_not_complete();
    if (!error.empty()) return nullptr;
  }
  if (sdl->SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("the desktop does not answer: ") + sdl->SDL_GetError();
    sdl->SDL_Quit();
    return nullptr;
  }
  int scale = starting_scale(*sdl);
  SDL_Window* window = sdl->SDL_CreateWindow(
      title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
      kLargestPicture.width_px * scale, kLargestPicture.height_px * scale, SDL_WINDOW_RESIZABLE);
  if (window == nullptr) {
    error = sdl->SDL_GetError();
    sdl->SDL_Quit();
    return nullptr;
  }
  x_errors::take_over();
  sdl->SDL_StartTextInput();
  return std::unique_ptr<WindowSurface>(new WindowSurface(*sdl, window));
}

WindowSurface::WindowSurface(const SdlLibrary& sdl, SDL_Window* window)
    : sdl_(sdl), window_(window) {}

WindowSurface::~WindowSurface() { close(); }

std::int64_t WindowSurface::now_ms() const {
  return static_cast<std::int64_t>(sdl_.SDL_GetTicks64());
}

// The window goes with the process: the desktop closes it when the program's connections to it
// close. SDL is not taken down first, because SDL wakes its own wait by a message sent to the
// window over a second connection, and the desktop may take that message after a window
// destroyed on the first: the error it then reports would end the program with status 1.
void WindowSurface::close() {
  if (closed_) return;
  closed_ = true;
  if (!x_errors::window_gone()) sdl_.SDL_HideWindow(window_);
}

// What the last wait brought into SDL's queue, taken as it stands: SDL_PollEvent would pump the
// window's events once more for every event it hands over, reading the connection each time.
Surface::Events WindowSurface::take_events(KeyEvents& keys) {
  Events events;
  if (x_errors::window_gone()) {
    events.keys_may_come = false;
    return events;
  }
  std::array<SDL_Event, 16> batch{};
  int count = 0;
  while ((count = sdl_.SDL_PeepEvents(batch.data(), static_cast<int>(batch.size()), SDL_GETEVENT,
                                      SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0) {
    for (int i = 0; i < count; ++i) handle(batch[static_cast<std::size_t>(i)], keys, events);
  }
  keys.events_done();
  events.keys_may_come = !closed_by_user_ && !x_errors::window_gone();
  return events;
}

// SDL's wait pumps the window's events into its queue: at once when some have come, else when
// the first comes or the time is up.
void WindowSurface::wait_for_events(int timeout_ms) {
  if (x_errors::window_gone()) return;
  sdl_.SDL_WaitEventTimeout(nullptr, timeout_ms);
}

void WindowSurface::handle(const SDL_Event& event, KeyEvents& keys, Events& events) {
  switch (event.type) {
    case SDL_QUIT: closed_by_user_ = true; break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: closed_by_user_ = true; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED: events.lost = true; break;
        default: break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_TEXTINPUT: take_key_event(event, keys); break;
    case SDL_MOUSEBUTTONDOWN:
      // Every key is the PC's, so none is taken for full screen: a double click asks for it, as
      // in a video player, and gives the window back. The window manager's own maximise and full
      // screen work as well; either way the picture fills what it gets at a whole scale.
      if (event.button.button == SDL_BUTTON_LEFT && event.button.clicks == 2) toggle_full_screen();
      break;
    default: break;
  }
}

void WindowSurface::toggle_full_screen() {
  // SDL knows of a full screen it was asked for, not of one the window manager gave: a window
  // that covers its whole display is full screen too, and SDL is told so before it leaves it.
  const bool asked = (sdl_.SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_Rect display{};
  SDL_Rect window{};
  const int index = sdl_.SDL_GetWindowDisplayIndex(window_);
  sdl_.SDL_GetWindowPosition(window_, &window.x, &window.y);
  sdl_.SDL_GetWindowSize(window_, &window.w, &window.h);
  const bool covers = index >= 0 && sdl_.SDL_GetDisplayBounds(index, &display) == 0 &&
                      window.x == display.x && window.y == display.y && window.w == display.w &&
                      window.h == display.h;
  if (asked || covers) {
    if (!asked) sdl_.SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    sdl_.SDL_SetWindowFullscreen(window_, 0);
  } else {
    sdl_.SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
}

SDL_Surface* WindowSurface::canvas_for(SDL_Surface* surface) {
  if (surface->format->BytesPerPixel == 4) return surface;
  if (shadow_ == nullptr || shadow_->w != surface->w || shadow_->h != surface->h) {
    if (shadow_ != nullptr) sdl_.SDL_FreeSurface(shadow_);
    shadow_ = sdl_.SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32,
                                                  SDL_PIXELFORMAT_ARGB8888);
  }
  return shadow_;
}

void WindowSurface::present(VgaMonitor& monitor) {
  if (closed_ || x_errors::window_gone()) return;
  SDL_Surface* surface = sdl_.SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  SDL_Surface* canvas = canvas_for(surface);
  if (canvas == nullptr) return;
  const Redraw redraw = monitor.take_redraw({canvas->w, canvas->h});
  if (redraw.empty()) return;

  const ScreenImage& picture = monitor.picture();
  std::array<std::uint32_t, 16> colors{};
  for (std::size_t i = 0; i < colors.size(); ++i)
    colors[i] = sdl_.SDL_MapRGB(canvas->format, picture.palette[i].r, picture.palette[i].g,
                                picture.palette[i].b);
  // The surface is new, or a mode of another size stood there: black around the picture, and
  // its own place in the background's colour, filled by SDL at the speed of memory; only the
  // picture's other pixels are drawn over it.
  if (redraw.whole_surface) {
    const PixelRect& p = redraw.place;
    const int below = p.y + p.height;
    const int right = p.x + p.width;
    const std::array<SDL_Rect, 4> around = {
        SDL_Rect{0, 0, canvas->w, p.y}, SDL_Rect{0, below, canvas->w, canvas->h - below},
        SDL_Rect{0, p.y, p.x, p.height}, SDL_Rect{right, p.y, canvas->w - right, p.height}};
    for (const SDL_Rect& r : around)
      if (r.w > 0 && r.h > 0)
        sdl_.SDL_FillRects(canvas, &r, 1, sdl_.SDL_MapRGB(canvas->format, 0, 0, 0));
    const SDL_Rect place{p.x, p.y, p.width, p.height};
    sdl_.SDL_FillRects(canvas, &place, 1, colors[0]);
  }
  if (SDL_MUSTLOCK(canvas)) sdl_.SDL_LockSurface(canvas);
  draw_scaled(picture, colors, redraw.place, redraw.source,
              static_cast<std::uint32_t*>(canvas->pixels), canvas->pitch / 4, redraw.whole_surface);
  if (SDL_MUSTLOCK(canvas)) sdl_.SDL_UnlockSurface(canvas);

  SDL_Rect update{redraw.dest.x, redraw.dest.y, redraw.dest.width, redraw.dest.height};
  if (canvas != surface) sdl_.SDL_UpperBlit(canvas, &update, surface, &update);
  sdl_.SDL_UpdateWindowSurfaceRects(window_, &update, 1);
}

}  // namespace platform
