// The picture every ten-point demonstration leaves: thirty pixels on brown.
#pragma once

#include "platform/models/video/framebuffer.h"

namespace test {

inline platform::Framebuffer item_three_picture() {
  platform::Framebuffer fb(640, 480, platform::kTextModeColors);
  fb.set_background(6);
  for (int i = 0; i < 10; ++i) {
    fb.put(100 + 20 * i, 200 + 20 * i, 5);
    fb.put(110 + 20 * i, 210 + 20 * i, 2);
    fb.put(210 + 20 * i, 110 + 20 * i, 2);
  }
  return fb;
}

}  // namespace test
