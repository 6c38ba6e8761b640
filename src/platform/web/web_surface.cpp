#include "platform/web/web_surface.h"

#include <array>
#include <optional>

#include "platform/web/web_page.h"

namespace platform {
namespace {

// A colour as the canvas's pixel bytes take it: red, green, blue, then an opaque alpha.
std::uint32_t canvas_color(Rgb c) {
  return 0xFF000000u | (static_cast<std::uint32_t>(c.b) << 16) |
         (static_cast<std::uint32_t>(c.g) << 8) | c.r;
}

}  // namespace

std::int64_t WebSurface::now_ms() const { return page::now_ms(); }

void WebSurface::key_wait_begins() { page::key_wait_begins(); }

Surface::Events WebSurface::take_events(KeyEvents& keys) {
  while (std::optional<page::KeyEvent> event = page::next_key_event()) {
    if (std::optional<PhysicalKey> key = physical_key_named(event->code)) {
      keys.key_down(*key, event->modifiers);
      if (!event->typed.empty()) keys.text(event->typed);
    }
    keys.events_done();
  }
  return {!stopped_, false};
}

// A canvas laid out anew is drawn again by the present that follows every wait.
void WebSurface::wait_for_events(int timeout_ms) {
  if (page::wait(timeout_ms) == page::Wake::stop) stopped_ = true;
}

void WebSurface::present(VgaMonitor& monitor) {
  const PictureSize size = page::canvas_size();
  const Redraw redraw = monitor.take_redraw(size);
  if (redraw.empty()) return;
  if (redraw.whole_surface)
    canvas_.assign(
        static_cast<std::size_t>(size.width_px) * static_cast<std::size_t>(size.height_px),
        canvas_color({0, 0, 0}));

  const ScreenImage& picture = monitor.picture();
  std::array<std::uint32_t, 16> colors{};
  for (std::size_t i = 0; i < colors.size(); ++i) colors[i] = canvas_color(picture.palette[i]);
  draw_scaled(picture, colors, redraw.place, redraw.source, canvas_.data(), size.width_px);
  page::show_pixels(canvas_.data(), size.width_px, size.height_px, redraw.dest);
}

}  // namespace platform
