// The graphics screen as sixel graphics: pixel for pixel, in sixteen colour registers.
#pragma once

#include <string>

#include "platform/models/video/scaling.h"
#include "platform/presenters/graphics_presenter.h"

namespace platform {

// Appends the whole picture as one sixel image. Terminals do not agree on what colour an
// unpainted pixel gets, so each band is first painted all over in the background colour, one
// long run, and the other colours are drawn over it.
void encode_sixel(const PixelView& picture, const Palette& colors, std::string& out);

class SixelPresenter : public GraphicsPresenter {
 public:
  const char* name() const override { return "sixel"; }
  void present(const Framebuffer& framebuffer, const TerminalSize& size, const PictureCap& cap,
               std::string& out) override;
  void invalidate() override { sent_.clear(); }
  void leave(std::string&) override {}

 private:
  Scaler scaler_;
  std::string frame_;
  std::string sent_;  // the last image sent, to send nothing when nothing changed
  Fit sent_fit_;
};

}  // namespace platform
