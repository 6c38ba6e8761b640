// The graphics screen through the kitty graphics protocol: a PNG of the picture, in chunks.
#pragma once

#include <string>

#include "platform/models/video/scaling.h"
#include "platform/presenters/graphics_presenter.h"

namespace platform {

// Where and how a PNG is shown: at the cursor's cell, moved right and down by offset_x/offset_y
// pixels inside it, and, where cols and rows are not 0, scaled by the terminal to end at the
// right and bottom edges of that many cells.
struct KittyPlacement {
  int offset_x = 0;
  int offset_y = 0;
  int cols = 0;
  int rows = 0;
};

// Appends the PNG as a transmit-and-show command with the cursor kept still; the same image and
// placement ids replace the last picture.
void encode_kitty(const std::vector<std::uint8_t>& png, const KittyPlacement& placement,
                  std::string& out);

class KittyPresenter : public GraphicsPresenter {
 public:
  static constexpr int kImageId = 1;

  const char* name() const override { return "kitty"; }
  void present(const Framebuffer& framebuffer, const TerminalSize& size, const PictureCap& cap,
               std::string& out) override;
  void invalidate() override { sent_.clear(); }
  void leave(std::string& out) override;

 private:
  Scaler scaler_;
  std::string frame_;
  std::string sent_;
};

}  // namespace platform
