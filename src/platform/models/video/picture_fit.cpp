#include "platform/models/video/picture_fit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/models/video/pixel_view.h"

namespace platform {
namespace {

// One direction of a picture drawn over `dest` pixels from `source` pixels. Each destination
// pixel shows a block of source pixels: one, repeated, where the picture is enlarged (or drawn
// at its size); several, side by side, where it is reduced, so that every source pixel lies in
// exactly one block and none is passed over.
struct Axis {
  std::int64_t source = 1;
  std::int64_t dest = 1;

  bool reduced() const { return dest < source; }
  int block_begin(int d) const { return static_cast<int>(d * source / dest); }
  int block_end(int d) const {
    return reduced() ? static_cast<int>((d + 1) * source / dest) : block_begin(d) + 1;
  }
  // The first destination pixel whose block begins at or after source pixel `s`.
  int first_from(int s) const { return static_cast<int>((s * dest + source - 1) / source); }
  // The first destination pixel whose block ends after source pixel `s`: the one that shows it.
  int first_showing(int s) const {
    return reduced() ? static_cast<int>(((s + 1) * dest + source - 1) / source) - 1 : first_from(s);
  }
};

Axis columns_of(const ScreenImage& image, PixelRect place) { return {image.width_px, place.width}; }
Axis rows_of(const ScreenImage& image, PixelRect place) { return {image.height_px, place.height}; }

// The first pixel that is not the background (palette index 0) among `count` from `in`, or
// the background when all are.
std::uint8_t first_drawn(const std::uint8_t* in, int count) {
  for (int i = 0; i < count; ++i)
    if ((in[i] & 0x0F) != 0) return in[i];
  return 0;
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
    // Smaller than the picture: as large as fits, its blocks of pixels reduced to one each.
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
  if (image.width_px <= 0 || image.height_px <= 0 || place.width <= 0 || place.height <= 0 ||
      source.width <= 0 || source.height <= 0)
    return {place.x, place.y, 0, 0};
  const Axis across = columns_of(image, place);
  const Axis down = rows_of(image, place);
  const int x0 = across.first_showing(source.x);
  const int x1 = across.first_from(source.x + source.width);
  const int y0 = down.first_showing(source.y);
  const int y1 = down.first_from(source.y + source.height);
  return {place.x + x0, place.y + y0, x1 - x0, y1 - y0};
}

void draw_scaled(const ScreenImage& image, const std::array<std::uint32_t, 16>& colors,
                 PixelRect place, PixelRect source, std::uint32_t* pixels, int pitch_px,
                 bool background_shown) {
  const PixelRect dest = scaled_rect(image, place, source);
  if (dest.width <= 0 || dest.height <= 0 || pixels == nullptr) return;
  const Axis across = columns_of(image, place);
  const Axis down = rows_of(image, place);
  // Which source columns each destination column shows, worked out once for all the rows.
  std::vector<int> first_columns(static_cast<std::size_t>(dest.width));
  std::vector<int> column_counts(static_cast<std::size_t>(dest.width));
  for (int x = 0; x < dest.width; ++x) {
    const int d = dest.x + x - place.x;
    first_columns[static_cast<std::size_t>(x)] = across.block_begin(d);
    column_counts[static_cast<std::size_t>(x)] = across.block_end(d) - across.block_begin(d);
  }
  const int first_column = first_columns.front();
  const int end_column = first_columns.back() + column_counts.back();
  // Reduced, the rows of a block are merged first: a column takes its first drawn pixel from
  // the top. Then, across, a block shows the first drawn pixel of its merged columns.
  std::vector<std::uint8_t> merged;
  if (down.reduced()) merged.resize(static_cast<std::size_t>(image.width_px));

  const auto pitch = static_cast<std::size_t>(pitch_px);
  const auto source_pitch = static_cast<std::size_t>(image.width_px);
  const int offset = dest.x - place.x;
  const auto width = static_cast<int>(first_columns.size());
  const int dest_end = dest.y + dest.height;
  for (int y = dest.y; y < dest_end;) {
    const int top = down.block_begin(y - place.y);
    // The destination rows that show this source row: one, or more where it is enlarged.
    int rows = 1;
    while (y + rows < dest_end && down.block_begin(y + rows - place.y) == top) ++rows;
    std::uint32_t* out =
        pixels + static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(dest.x);
    // Columns [x, x_end) of every row in `color`: pixels stored, never read back.
    auto fill = [&](int x, int x_end, std::uint32_t color) {
      for (int r = 0; r < rows; ++r)
        std::fill(out + static_cast<std::size_t>(r) * pitch + x,
                  out + static_cast<std::size_t>(r) * pitch + x_end, color);
    };
    const std::uint8_t* in = &image.pixels[static_cast<std::size_t>(top) * source_pitch];
    if (const int bottom = down.block_end(y - place.y); bottom - top > 1) {
      std::memcpy(merged.data() + first_column, in + first_column,
                  static_cast<std::size_t>(end_column - first_column));
      for (int sy = top + 1; sy < bottom; ++sy) {
        const std::uint8_t* row = &image.pixels[static_cast<std::size_t>(sy) * source_pitch];
        for (int sx = first_column; sx < end_column; ++sx)
          if ((merged[static_cast<std::size_t>(sx)] & 0x0F) == 0)
            merged[static_cast<std::size_t>(sx)] = row[sx];
      }
      in = merged.data();
    }
    if (across.reduced()) {
      for (int x = 0; x < width; ++x) {
        const auto k = static_cast<std::size_t>(x);
        const int value = first_drawn(in + first_columns[k], column_counts[k]) & 0x0F;
        if (value != 0 || !background_shown)
          fill(x, x + 1, colors[static_cast<std::size_t>(value)]);
      }
    } else {
      // Enlarged (or at its size), each source pixel fills the columns that show it, and the
      // background, most of a picture, a run at a time.
      auto first_showing = [&](int sx) { return std::min(across.first_from(sx) - offset, width); };
      for (int x = 0; x < width;) {
        const int sx = first_columns[static_cast<std::size_t>(x)];
        const int drawn = skip_background(in, sx, end_column);
        const int x_end = std::max(first_showing(drawn > sx ? drawn : sx + 1), x + 1);
        if (drawn == sx) {
          fill(x, x_end, colors[in[sx] & 0x0F]);
        } else if (!background_shown) {
          fill(x, x_end, colors[0]);
        }
        x = x_end;
      }
    }
    y += rows;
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
