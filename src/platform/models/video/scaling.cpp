#include "platform/models/video/scaling.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

// The largest whole factor k with area × k² within the pixel cap: a few steps for the modes, at
// most 2880 for a picture of one pixel.
std::int64_t largest_factor_within_cap(std::int64_t area) {
  std::int64_t k = 0;
  while (area * (k + 1) * (k + 1) <= kMaxPicturePixels) ++k;
  return k;
}

}  // namespace

Fit fit_picture(int width, int height, int room_width, int room_height, int max_width,
                int max_height) {
  // Wide arithmetic throughout: a terminal may say it has any number of pixels.
  const std::int64_t w = std::max(width, 1);
  const std::int64_t h = std::max(height, 1);
  const std::int64_t room_w = std::max(room_width, 1);
  const std::int64_t room_h = std::max(room_height, 1);
  const std::int64_t box_w = max_width > 0 ? std::min<std::int64_t>(room_w, max_width) : room_w;
  const std::int64_t box_h = max_height > 0 ? std::min<std::int64_t>(room_h, max_height) : room_h;

  std::int64_t fit_w = 0;
  std::int64_t fit_h = 0;
  const std::int64_t factor =
      std::min({box_w / w, box_h / h, std::max<std::int64_t>(largest_factor_within_cap(w * h), 1)});
  if (factor >= 1) {
    fit_w = w * factor;
    fit_h = h * factor;
  } else if (box_w * h <= box_h * w) {  // too wide for the box: its width decides
    fit_w = box_w;
    fit_h = std::max<std::int64_t>(box_w * h / w, 1);
  } else {
    fit_h = box_h;
    fit_w = std::max<std::int64_t>(box_h * w / h, 1);
  }
  return Fit{static_cast<int>(fit_w), static_cast<int>(fit_h),
             static_cast<int>((room_w - fit_w) / 2), static_cast<int>((room_h - fit_h) / 2)};
}

PixelView Scaler::scale(const PixelView& source, int width, int height) {
  if (width == source.width && height == source.height) return source;
  const std::int64_t source_w = source.width;
  const std::int64_t source_h = source.height;
  const std::int64_t w = width;
  image_.width = width;
  image_.height = height;
  image_.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  merged_row_.resize(static_cast<std::size_t>(source.width));

  // Column x of the result shows the source's columns from floor(x × source_w / width) to the
  // next column's start, or that one column when enlarged. Going the other way, from a source
  // column to the result: enlarged, a run of columns; reduced, the one column whose block holds
  // it.
  auto first_column_of = [&](std::int64_t sx) {
    return static_cast<int>((sx * w + source_w - 1) / source_w);
  };
  auto column_of = [&](std::int64_t sx) { return static_cast<int>(((sx + 1) * w - 1) / source_w); };

  int last_top = -1;
  int last_bottom = -1;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* out = image_.pixels.data() + static_cast<std::size_t>(y) * width;
    const int top = static_cast<int>(y * source_h / height);
    const int bottom = std::max(top + 1, static_cast<int>((y + 1) * source_h / height));
    if (top == last_top && bottom == last_bottom) {  // the same source rows as the row above
      std::memcpy(out, out - width, static_cast<std::size_t>(width));
      continue;
    }
    last_top = top;
    last_bottom = bottom;

    // The rows of the block merged into one: a column takes the first drawn pixel from the top.
    const std::uint8_t* merged = source.row(top);
    if (bottom - top > 1) {
      std::memcpy(merged_row_.data(), merged, merged_row_.size());
      for (int sy = top + 1; sy < bottom; ++sy) {
        const std::uint8_t* row = source.row(sy);
        for (int x = skip_background(row, 0, source.width); x < source.width;
             x = skip_background(row, x + 1, source.width))
          if (merged_row_[static_cast<std::size_t>(x)] == 0)
            merged_row_[static_cast<std::size_t>(x)] = row[x];
      }
      merged = merged_row_.data();
    }
    // Then across: the background everywhere, and each drawn pixel where it lands. Reduced, the
    // first drawn pixel of a block keeps its place.
    std::memset(out, 0, static_cast<std::size_t>(width));
    for (int sx = skip_background(merged, 0, source.width); sx < source.width;
         sx = skip_background(merged, sx + 1, source.width)) {
      if (width >= source.width) {
        const int first = first_column_of(sx);
        std::memset(out + first, merged[sx],
                    static_cast<std::size_t>(first_column_of(sx + 1) - first));
      } else if (std::uint8_t& shown = out[column_of(sx)]; shown == 0) {
        shown = merged[sx];
      }
    }
  }
  return image_.view();
}

}  // namespace platform
