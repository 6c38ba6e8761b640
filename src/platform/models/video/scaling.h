// Fitting the graphics screen to a terminal that has more or fewer pixels than the mode.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/models/video/pixel_view.h"

namespace platform {

// However large a terminal says it is, a picture has at most the pixels of a 4K screen
// (3840 × 2160): enough to fill a terminal on one at a whole factor (640 × 480 four times,
// 640 × 350 six times), and small enough that no size a terminal reports makes a frame costly.
constexpr std::int64_t kMaxPicturePixels = std::int64_t{3840} * 2160;

// Where a picture shows in a room of pixels, and at what size.
struct Fit {
  int width = 0;  // the picture's size in the terminal's pixels
  int height = 0;
  int left = 0;  // its top-left corner in the room: centred
  int top = 0;
  bool operator==(const Fit&) const = default;
};

// The largest size at which a picture of width × height fits into room_width × room_height
// (and into max_width × max_height where those are not 0): enlarged by a whole factor when it
// fits at its own size, else reduced at whatever ratio fits, its shape kept either way.
Fit fit_picture(int width, int height, int room_width, int room_height, int max_width = 0,
                int max_height = 0);

// Pixel values (palette indices) at some size, owned.
struct IndexImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  PixelView view() const { return PixelView{pixels.data(), width, height}; }
  std::uint8_t at(int x, int y) const { return view().at(x, y); }
};

// Scales pictures to a size, keeping its buffers from frame to frame. Enlarging repeats pixels;
// reducing shows, for each block of pixels, the first one that is not the background, so no
// drawn pixel disappears.
class Scaler {
 public:
  // The picture at width × height. At its own size that is the picture itself, not a copy. The
  // view lasts until the next call.
  PixelView scale(const PixelView& source, int width, int height);

 private:
  IndexImage image_;
  std::vector<std::uint8_t> merged_row_;
};

}  // namespace platform
