// The graphics screen in character cells: each cell shows two pixels, one above the other, with
// the upper half block in two colours.
#pragma once

#include "platform/models/terminal/cell_renderer.h"
#include "platform/models/video/scaling.h"
#include "platform/presenters/graphics_presenter.h"

namespace platform {

class BlockPresenter : public GraphicsPresenter {
 public:
  explicit BlockPresenter(const TerminalTraits& traits) : renderer_(traits) {}
  const char* name() const override { return "blocks"; }
  void present(const Framebuffer& framebuffer, const TerminalSize& size, const PictureCap& cap,
               std::string& out) override;
  void invalidate() override { renderer_.invalidate(); }
  void leave(std::string&) override {}

  // The cells for a framebuffer on a terminal of cols × rows: the picture as large as fits in
  // half cells, centred, black around it.
  static void draw(const Framebuffer& framebuffer, int cols, int rows, CellGrid& grid);

 private:
  static void draw_with(const Framebuffer& framebuffer, int cols, int rows, Scaler& scaler,
                        CellGrid& grid);

  CellRenderer renderer_;
  Scaler scaler_;
  CellGrid grid_;
};

}  // namespace platform
