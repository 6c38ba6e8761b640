#include "platform/models/video/picture_fit.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// The first destination pixel whose nearest source pixel is at or after `source` (of
// `source_size`, drawn over `dest_size`).
int first_destination(int source, int source_size, int dest_size) {
  return static_cast<int>((static_cast<std::int64_t>(source) * dest_size + source_size - 1) /
                          source_size);
}

int nearest_source(int dest, int dest_size, int source_size) {
  return static_cast<int>(static_cast<std::int64_t>(dest) * source_size / dest_size);
}

}  // namespace

PictureSize shown_size(int width_px, int height_px) {
  if (height_px == 350) return {width_px, width_px * 3 / 4};
  return {width_px, height_px};
}

PixelRect fit_picture(PictureSize shown, int window_width_px, int window_height_px) {
  if (shown.width_px <= 0 || shown.height_px <= 0 || window_width_px <= 0 || window_height_px <= 0)
    return {};
  int scale = std::min(window_width_px / shown.width_px, window_height_px / shown.height_px);
  int width = shown.width_px * scale;
  int height = shown.height_px * scale;
  if (scale == 0) {
    // Smaller than the picture: as large as fits, some pixels left out.
    if (static_cast<std::int64_t>(window_width_px) * shown.height_px <=
        static_cast<std::int64_t>(window_height_px) * shown.width_px) {
      width = window_width_px;
      height = std::max(1, static_cast<int>(static_cast<std::int64_t>(window_width_px) *
                                            shown.height_px / shown.width_px));
    } else {
      height = window_height_px;
      width = std::max(1, static_cast<int>(static_cast<std::int64_t>(window_height_px) *
                                           shown.width_px / shown.height_px));
    }
  }
  return {(window_width_px - width) / 2, (window_height_px - height) / 2, width, height};
}

PixelRect scaled_rect(const ScreenImage& image, PixelRect place, PixelRect source) {
  if (image.width_px <= 0 || image.height_px <= 0 || source.width <= 0 || source.height <= 0)
    return {place.x, place.y, 0, 0};
  int x0 = first_destination(source.x, image.width_px, place.width);
  int x1 = first_destination(source.x + source.width, image.width_px, place.width);
  int y0 = first_destination(source.y, image.height_px, place.height);
  int y1 = first_destination(source.y + source.height, image.height_px, place.height);
  return {place.x + x0, place.y + y0, x1 - x0, y1 - y0};
}

void draw_scaled(const ScreenImage& image, const std::array<std::uint32_t, 16>& colors,
                 PixelRect place, PixelRect source, std::uint32_t* pixels, int pitch_px) {
  const PixelRect dest = scaled_rect(image, place, source);
  if (dest.width <= 0 || dest.height <= 0 || pixels == nullptr) return;
  // Which source column each destination column shows, worked out once for all the rows.
  std::vector<int> columns(static_cast<std::size_t>(dest.width));
  for (int x = 0; x < dest.width; ++x)
    columns[static_cast<std::size_t>(x)] =
        nearest_source(dest.x + x - place.x, place.width, image.width_px);
  const auto pitch = static_cast<std::size_t>(pitch_px);
  const std::uint32_t* previous_row = nullptr;
  int previous_source_row = -1;
  for (int y = dest.y; y < dest.y + dest.height; ++y) {
    std::uint32_t* out =
        pixels + static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(dest.x);
    const int source_row = nearest_source(y - place.y, place.height, image.height_px);
    if (previous_row != nullptr && source_row == previous_source_row) {
      // A scaled-up row repeats the one above it.
      std::memcpy(out, previous_row, static_cast<std::size_t>(dest.width) * sizeof *out);
      continue;
    }
    const std::uint8_t* in = &image.pixels[static_cast<std::size_t>(source_row) *
                                           static_cast<std::size_t>(image.width_px)];
    for (std::size_t x = 0; x < columns.size(); ++x) out[x] = colors[in[columns[x]] & 0x0F];
    previous_row = out;
    previous_source_row = source_row;
  }
}

PixelRect changed_rect(const ScreenImage& before, const ScreenImage& after) {
  const PixelRect whole{0, 0, after.width_px, after.height_px};
  if (before.width_px != after.width_px || before.height_px != after.height_px ||
      before.palette != after.palette || before.pixels.size() != after.pixels.size())
    return whole;
  const auto width = static_cast<std::size_t>(after.width_px);
  int top = -1, bottom = -1, left = after.width_px, right = -1;
  for (int y = 0; y < after.height_px; ++y) {
    const std::uint8_t* a = &before.pixels[static_cast<std::size_t>(y) * width];
    const std::uint8_t* b = &after.pixels[static_cast<std::size_t>(y) * width];
    if (std::memcmp(a, b, width) == 0) continue;
    if (top < 0) top = y;
    bottom = y;
    int first = 0;
    while (a[first] == b[first]) ++first;
    int last = after.width_px - 1;
    while (a[last] == b[last]) --last;
    left = std::min(left, first);
    right = std::max(right, last);
  }
  if (top < 0) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace platform
