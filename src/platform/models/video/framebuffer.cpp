/*
 * Holds one byte a pixel and works out the background only when the colours are asked for, so
 * changing it rewrites no pixels.
 */
#include "platform/models/video/framebuffer.h"

#include <cstring>
#include <new>

namespace platform {

Framebuffer::Framebuffer(int width_px, int height_px, const Palette& palette)
    : width_px_(width_px),
      height_px_(height_px),
      palette_(palette),
      pixels_(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(width_px) *
                                              static_cast<std::size_t>(height_px)]) {
  // After a failed allocation there is nothing to fill, and clear() does not check.
  if (pixels_) clear();
}

void Framebuffer::clear() {
  std::memset(pixels_.get(), 0,
              static_cast<std::size_t>(width_px_) * static_cast<std::size_t>(height_px_));
}

Palette Framebuffer::shown_colors() const {
  Palette shown = palette_;
  // With background 4, pixel value 0 shows colour 4, and palette_ keeps its own entry 0.
  shown[0] = palette_[static_cast<std::size_t>(background_index_)];
  return shown;
}

}  // namespace platform
