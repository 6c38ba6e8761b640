// The graphics screen in character cells. Where the terminal shows the half blocks, each cell
// shows two pixels, one above the other, with the upper half block in two colours; where its
// character set has no such character, each cell is a blank in one colour. The picture keeps its
// proportions on the screen as far as the terminal's cells let it.
#pragma once

#include "platform/models/terminal/cell_renderer.h"
#include "platform/models/video/scaling.h"
#include "platform/presenters/graphics_presenter.h"

namespace platform {

class BlockPresenter : public GraphicsPresenter {
 public:
  explicit BlockPresenter(const TerminalTraits& traits)
      : traits_(traits),
        renderer_(traits, kSurroundings),
        half_blocks_(traits.charset == Charset::utf8) {}
  const char* name() const override { return "blocks"; }
  void present(const Framebuffer& framebuffer, const TerminalSize& size, const PictureCap& cap,
               std::string& out) override;
  void invalidate() override { renderer_.invalidate(); }
  // The cells of a picture take the terminal's size: they go with it.
  void leave(std::string&) override;

  // How the picture is laid out in cells.
  struct Layout {
    int cols = 0;  // the terminal's
    int rows = 0;
    CellSize cell{8, 16};     // a cell's pixels: 8 × 16 when the terminal does not tell them
    bool half_blocks = true;  // two pixels a cell; else one
  };
  // The cells for a framebuffer: the picture as large as fits, centred, black around it.
  static void draw(const Framebuffer& framebuffer, const Layout& layout, CellGrid& grid);
  // The same in half blocks, on a terminal of cols × rows cells twice as tall as wide.
  static void draw(const Framebuffer& framebuffer, int cols, int rows, CellGrid& grid) {
    draw(framebuffer, Layout{cols, rows}, grid);
  }

 private:
  static void draw_with(const Framebuffer& framebuffer, const Layout& layout, Scaler& scaler,
                        CellGrid& grid);

  // The picture fills the terminal; graphics mode hides the cursor.
  static constexpr Surroundings kSurroundings{Cell{}, false};

  TerminalTraits traits_;
  CellRenderer renderer_;
  bool half_blocks_;
  Scaler scaler_;
  CellGrid grid_;
};

}  // namespace platform
