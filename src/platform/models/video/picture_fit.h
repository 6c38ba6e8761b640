// The PC's picture in a window of any size: the largest whole scale that fits, its aspect kept,
// black around it, or, in a window smaller than the picture, reduced at whatever ratio fits with
// no drawn pixel lost; and its pixels put there. No I/O.
#pragma once

#include <array>
#include <cstdint>

#include "platform/models/video/vga_raster.h"

namespace platform {

struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PixelRect&) const = default;
};

struct PictureSize {
  int width_px = 0;
  int height_px = 0;
  bool operator==(const PictureSize&) const = default;
};

// The picture in square pixels as the PC's monitor shows it: a 350-line mode fills the same
// 4:3 frame as a 480-line one, its pixels taller than wide. Other modes keep their pixels.
PictureSize shown_size(int width_px, int height_px);

// Where the picture goes in a window: the largest whole scale of its shown size that fits,
// centred; in a window too small for even one, the largest size that fits with the aspect kept,
// centred.
PixelRect fit_picture(PictureSize shown, int window_width_px, int window_height_px);

// The part of `image` inside `source` (its own pixels) drawn into `place` of a 32-bit pixel
// buffer, each pixel's colour from `colors`. Enlarged, each destination pixel shows its nearest
// source pixel. Reduced, each shows a block of source pixels, the blocks side by side over the
// whole picture: the first pixel of the block that is not the background (palette index 0),
// its leftmost column first and that column from the top, so that every drawn pixel stays in its
// colour, as on the terminal's pictures. Only the destination pixels whose blocks meet `source`
// are written; where `background_shown` says that the destination shows the background's colour
// already, only those that show another.
void draw_scaled(const ScreenImage& image, const std::array<std::uint32_t, 16>& colors,
                 PixelRect place, PixelRect source, std::uint32_t* pixels, int pitch_px,
                 bool background_shown = false);

// The destination pixels of `place` whose blocks meet the source pixels in `source`.
PixelRect scaled_rect(const ScreenImage& image, PixelRect place, PixelRect source);

// The smallest rectangle holding every pixel that differs between two pictures of the same size
// and palette; empty (width 0) when they are the same.
PixelRect changed_rect(const ScreenImage& before, const ScreenImage& after);

}  // namespace platform
