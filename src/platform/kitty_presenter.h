// The graphics screen through the kitty graphics protocol: RGB pixels, compressed, in chunks.
#pragma once

#include <string>

#include "platform/graphics_presenter.h"
#include "platform/scaling.h"

namespace platform {

// The image as a transmit-and-show command, placed at the cursor with the cursor kept still;
// the same image and placement ids replace the last picture.
std::string encode_kitty(const IndexImage& image, const Palette& colors);

class KittyPresenter : public GraphicsPresenter {
 public:
  static constexpr int kImageId = 1;

  const char* name() const override { return "kitty"; }
  void present(const Framebuffer& framebuffer, const TerminalSize& size, std::string& out) override;
  void invalidate() override { sent_.clear(); }
  void leave(std::string& out) override;

 private:
  std::string sent_;
};

}  // namespace platform
