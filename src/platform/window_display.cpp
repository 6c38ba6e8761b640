#include "platform/window_display.h"

#include <algorithm>
#include <cstdlib>

#include "platform/window_keys.h"

namespace platform {
namespace {

// The window holds the widest picture (text mode's 720) and the tallest (graphics' 480) at one
// scale, so that no mode change needs a smaller one.
constexpr PictureSize kLargestPicture{vga::kCellWidthPx * WindowDisplay::kTextCols, 480};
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

int starting_scale(const SdlLibrary& sdl) {
  SDL_Rect usable{};
  if (sdl.SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  int scale = std::min(usable.w / kLargestPicture.width_px,
                       (usable.h - kFrameAllowancePx) / kLargestPicture.height_px);
  return std::max(scale, 1);
}

}  // namespace

std::unique_ptr<WindowDisplay> WindowDisplay::open(const std::string& title, std::string& error) {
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
  sdl->SDL_StartTextInput();
  return std::unique_ptr<WindowDisplay>(new WindowDisplay(*sdl, window));
}

WindowDisplay::WindowDisplay(const SdlLibrary& sdl, SDL_Window* window)
    : sdl_(sdl), window_(window) {}

WindowDisplay::~WindowDisplay() { close_window(); }

std::int64_t WindowDisplay::now_ms() const {
  return static_cast<std::int64_t>(sdl_.SDL_GetTicks64());
}

void WindowDisplay::show_text(TextScreen& screen) {
  screen.take_beeps();  // the window has no speaker
  const TextCell* cells = screen.row_cells(0);
  const auto count =
      static_cast<std::size_t>(screen.cols()) * static_cast<std::size_t>(screen.rows());
  if (text_shown_ && cursor_col_ == screen.cursor_col() && cursor_row_ == screen.cursor_row() &&
      std::equal(cells, cells + count, text_cells_.begin(), text_cells_.end()))
    return;  // shown as it is; the blinking keeps its own times
  text_cells_.assign(cells, cells + count);
  cursor_col_ = screen.cursor_col();
  cursor_row_ = screen.cursor_row();
  draw_text_now();
}

void WindowDisplay::draw_text_now() {
  if (text_cells_.empty()) return;
  const std::int64_t now = now_ms();
  draw_text_mode({kTextCols, kTextRows, text_cells_.data(), cursor_col_, cursor_row_}, now,
                 picture_);
  text_shown_ = true;
  next_blink_ms_ = vga::next_blink_change_ms(now);
  present();
}

void WindowDisplay::blink_now() {
  const TextModeView text{kTextCols, kTextRows, text_cells_.data(), cursor_col_, cursor_row_};
  if (shown_.width_px != kTextCols * vga::kCellWidthPx ||
      shown_.height_px != kTextRows * vga::kCellHeightPx || shown_.palette != kTextModeColors) {
    draw_text_now();  // the window does not show this text yet
    return;
  }
  const std::int64_t now = now_ms();
  picture_ = shown_;  // the text as it stands, only its blinking cells drawn again
  draw_blinking_cells(text, now, picture_);
  next_blink_ms_ = vga::next_blink_change_ms(now);
  present();
}

void WindowDisplay::enter_graphics(ReplyReader&) { handle_pending_events(); }

void WindowDisplay::show_graphics(const Framebuffer& framebuffer) {
  text_shown_ = false;
  draw_graphics_mode(framebuffer, picture_);
  present();
}

void WindowDisplay::leave_graphics() { handle_pending_events(); }

void WindowDisplay::shutdown(TextScreen&) { close_window(); }

// The window goes with the process: the desktop closes it when the program's connections to it
// close. SDL is not taken down first, because SDL wakes its own wait by a message sent to the
// window over a second connection, and the desktop may take that message after a window
// destroyed on the first: the error it then reports would end the program with status 1.
void WindowDisplay::close_window() {
  if (shut_down_) return;
  shut_down_ = true;
  sdl_.SDL_HideWindow(window_);
}

KeySource::Status WindowDisplay::read_keys(std::vector<std::uint8_t>& out, int timeout_ms) {
  const std::int64_t deadline = timeout_ms < 0 ? -1 : now_ms() + timeout_ms;
  for (;;) {
    handle_pending_events();
    if (auto code = keys_.buffer().next_code()) {
      out.push_back(*code);
      return KeySource::Status::codes;
    }
    if (closed_) return KeySource::Status::end;
    std::int64_t now = now_ms();
    if (text_shown_ && now >= next_blink_ms_) {
      blink_now();
      now = now_ms();
    }
    if (deadline >= 0 && now >= deadline) return KeySource::Status::timeout;
    std::int64_t wake = text_shown_ ? next_blink_ms_ : deadline;
    if (deadline >= 0) wake = std::min(wake, deadline);
    int wait_ms = wake < 0 ? -1 : static_cast<int>(std::clamp<std::int64_t>(wake - now, 0, 60'000));
    sdl_.SDL_WaitEventTimeout(nullptr, wait_ms);
  }
}

void WindowDisplay::handle_pending_events() {
  SDL_Event event;
  while (sdl_.SDL_PollEvent(&event) != 0) handle(event);
  keys_.events_done();
}

void WindowDisplay::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: closed_ = true; break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: closed_ = true; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
          // What the window showed, all of it again.
          std::swap(shown_, picture_);
          window_changed_ = true;
          present();
          break;
        default: break;
      }
      break;
    case SDL_KEYDOWN:
      if (auto key = physical_key_of(event.key.keysym.scancode))
        keys_.key_down(*key, modifiers_of(event.key.keysym.mod));
      break;
    case SDL_TEXTINPUT: keys_.text(event.text.text); break;
    default: break;
  }
}

void WindowDisplay::present() {
  if (picture_.pixels.empty() || shut_down_) return;
  SDL_Surface* surface = sdl_.SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  SDL_Surface* canvas = surface;
  if (surface->format->BytesPerPixel != 4) {
    if (shadow_ == nullptr || shadow_->w != surface->w || shadow_->h != surface->h) {
      if (shadow_ != nullptr) sdl_.SDL_FreeSurface(shadow_);
      shadow_ = sdl_.SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32,
                                                    SDL_PIXELFORMAT_ARGB8888);
      if (shadow_ == nullptr) return;
    }
    canvas = shadow_;
  }

  const PixelRect place =
      fit_picture(shown_size(picture_.width_px, picture_.height_px), canvas->w, canvas->h);
  std::array<std::uint32_t, 16> colors{};
  for (std::size_t i = 0; i < colors.size(); ++i)
    colors[i] = sdl_.SDL_MapRGB(canvas->format, picture_.palette[i].r, picture_.palette[i].g,
                                picture_.palette[i].b);
  const PixelRect whole_picture{0, 0, picture_.width_px, picture_.height_px};
  PixelRect source = window_changed_ ? whole_picture : changed_rect(shown_, picture_);
  if (source.width == 0) return;
  SDL_Rect update{0, 0, canvas->w, canvas->h};
  if (source == whole_picture) {
    // Black around the picture: a mode of another size may have stood there.
    const SDL_Rect bands[] = {
        {0, 0, canvas->w, place.y},
        {0, place.y + place.height, canvas->w, canvas->h - place.y - place.height},
        {0, place.y, place.x, place.height},
        {place.x + place.width, place.y, canvas->w - place.x - place.width, place.height}};
    sdl_.SDL_FillRects(canvas, bands, 4, sdl_.SDL_MapRGB(canvas->format, 0, 0, 0));
  } else {
    const PixelRect dest = scaled_rect(picture_, place, source);
    update = {dest.x, dest.y, dest.width, dest.height};
  }
  if (SDL_MUSTLOCK(canvas)) sdl_.SDL_LockSurface(canvas);
  draw_scaled(picture_, colors, place, source, static_cast<std::uint32_t*>(canvas->pixels),
              canvas->pitch / 4);
  if (SDL_MUSTLOCK(canvas)) sdl_.SDL_UnlockSurface(canvas);

  if (canvas != surface) sdl_.SDL_UpperBlit(canvas, &update, surface, &update);
  sdl_.SDL_UpdateWindowSurfaceRects(window_, &update, 1);
  window_changed_ = false;
  // The next picture is drawn over the whole of this one, so the two trade places.
  std::swap(shown_, picture_);
}

}  // namespace platform
