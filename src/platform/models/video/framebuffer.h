// Video memory of a 16-colour graphics mode and the palette that colours it.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/models/video/pixel_view.h"
#include "platform/models/video/rgb.h"

namespace platform {

class Framebuffer {
 public:
  // Allocates the pixels without throwing; check valid() afterwards.
  Framebuffer(int width_px, int height_px, const Palette& palette);

  bool valid() const { return pixels_ != nullptr; }
  int width() const { return width_px_; }
  int height() const { return height_px_; }

  // Colour values are palette indices; the mode has four bit planes, so a pixel keeps the low four
  // bits. Positions outside the screen are not drawn.
  void put(int x, int y, int color) {
    // One unsigned comparison an axis: a negative position becomes a very large one.
    if (static_cast<unsigned>(x) >= static_cast<unsigned>(width_px_) ||
        static_cast<unsigned>(y) >= static_cast<unsigned>(height_px_))
      return;
    pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_px_) +
            static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(color & 0x0F);
  }
  std::uint8_t at(int x, int y) const {
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_px_) +
                   static_cast<std::size_t>(x)];
  }
  const std::uint8_t* pixels() const { return pixels_.get(); }
  PixelView view() const { return PixelView{pixels_.get(), width_px_, height_px_}; }

  void clear();
  // Palette entry 0, the background, shows the colour of entry `index`.
  void set_background(int index) { background_index_ = index; }
  // The colour each of the sixteen pixel values shows now, the background included.
  Palette shown_colors() const;

 private:
  int width_px_;
  int height_px_;
  Palette palette_;
  int background_index_ = 0;
  std::unique_ptr<std::uint8_t[]> pixels_;
};

}  // namespace platform
