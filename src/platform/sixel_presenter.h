// The graphics screen as sixel graphics: pixel for pixel, in sixteen colour registers.
#pragma once

#include <string>
#include <vector>

#include "platform/graphics_presenter.h"
#include "platform/scaling.h"

namespace platform {

// The whole picture as one sixel image. Terminals do not agree on what colour an unpainted pixel
// gets, so each band is first painted all over in the background colour, one long run, and the
// other colours are drawn over it.
std::string encode_sixel(const IndexImage& image, const Palette& colors);

class SixelPresenter : public GraphicsPresenter {
 public:
  // The largest picture the terminal takes (its graphics geometry), 0 if it did not say.
  SixelPresenter(int max_width_px, int max_height_px)
      : max_width_px_(max_width_px), max_height_px_(max_height_px) {}
  const char* name() const override { return "sixel"; }
  void present(const Framebuffer& framebuffer, const TerminalSize& size, std::string& out) override;
  void invalidate() override { sent_.clear(); }
  void leave(std::string&) override {}

 private:
  int max_width_px_;
  int max_height_px_;
  std::string sent_;  // the last image sent, to send nothing when nothing changed
};

}  // namespace platform
