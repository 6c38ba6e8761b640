// The monitor over time: text mode's blinking drawn change by change, graphics mode still; and
// a surface that draws only what each redraw names, and shows only its `dest`, shows the picture
// exactly through mode changes, palette changes, resizes and a lost surface.
#include "platform/models/video/vga_monitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace platform {

void PrintTo(const PixelRect& r, std::ostream* os) {
  *os << r.width << " x " << r.height << " at (" << r.x << ", " << r.y << ")";
}

namespace {

constexpr std::uint32_t kGarbage = 0xFF00FF01;  // no colour of a palette looks like it

std::uint32_t packed(Rgb c) { return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b; }

std::array<std::uint32_t, 16> colors_of(const ScreenImage& picture) {
  std::array<std::uint32_t, 16> colors{};
  for (std::size_t i = 0; i < colors.size(); ++i) colors[i] = packed(picture.palette[i]);
  return colors;
}

// A surface as a device keeps one: the pixels it draws into, and the screen a person sees, which
// only the `dest` of each redraw reaches.
class Surface {
 public:
  explicit Surface(PictureSize size) { resize(size); }

  // The desktop gives a surface of a new size, its pixels anything at all.
  void resize(PictureSize size) {
    size_ = size;
    const auto count =
        static_cast<std::size_t>(size.width_px) * static_cast<std::size_t>(size.height_px);
    drawn_.assign(count, kGarbage);
    screen_.assign(count, kGarbage);
  }
  void lose() {
    std::fill(drawn_.begin(), drawn_.end(), kGarbage);
    std::fill(screen_.begin(), screen_.end(), kGarbage);
  }

  Redraw show(VgaMonitor& monitor) {
    const Redraw redraw = monitor.take_redraw(size_);
    if (redraw.empty()) return redraw;
    if (redraw.whole_surface) std::fill(drawn_.begin(), drawn_.end(), packed({0, 0, 0}));
    draw_scaled(monitor.picture(), colors_of(monitor.picture()), redraw.place, redraw.source,
                drawn_.data(), size_.width_px);
    for (int y = redraw.dest.y; y < redraw.dest.y + redraw.dest.height; ++y)
      for (int x = redraw.dest.x; x < redraw.dest.x + redraw.dest.width; ++x)
        screen_[index(x, y)] = drawn_[index(x, y)];
    return redraw;
  }

  // The pixels a person sees wrong: the picture drawn afresh, black around it, is the truth.
  int wrong_pixels(const VgaMonitor& monitor) const {
    const ScreenImage& picture = monitor.picture();
    std::vector<std::uint32_t> truth(screen_.size(), packed({0, 0, 0}));
    const PixelRect place = fit_picture(shown_size(picture.width_px, picture.height_px),
                                        size_.width_px, size_.height_px);
    draw_scaled(picture, colors_of(picture), place, {0, 0, picture.width_px, picture.height_px},
                truth.data(), size_.width_px);
    int wrong = 0;
    for (std::size_t i = 0; i < truth.size(); ++i) wrong += truth[i] != screen_[i];
    return wrong;
  }

 private:
  std::size_t index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(size_.width_px) +
           static_cast<std::size_t>(x);
  }

  PictureSize size_;
  std::vector<std::uint32_t> drawn_;
  std::vector<std::uint32_t> screen_;
};

Framebuffer graphics(int height_px) {
  Framebuffer framebuffer(640, height_px, kTextModeColors);
  for (int i = 0; i < 30; ++i) framebuffer.put(100 + i * 13, 50 + i * 9, 1 + i % 15);
  framebuffer.put(639, height_px - 1, 14);
  return framebuffer;
}

TEST(VgaMonitorRedraw, TheSurfaceShowsThePictureAfterEveryChangeAndOnlyThatIsDrawn) {
  TextScreen text(80, 25);
  text.write("1. A point\r\n2. Points in an array\r\nChoose: ");  // the cursor at 8, 2
  Framebuffer vga = graphics(480);
  Framebuffer ega = graphics(350);
  VgaMonitor monitor;
  Surface surface({1440, 960});  // text mode at twice its size, from line 80; graphics from 80, 0
  const std::int64_t first_blink = vga::next_blink_change_ms(10);

  struct Step {
    const char* name;
    std::function<void()> act;
    bool whole_surface;
    PixelRect dest;  // empty: nothing drawn
  };
  const Step steps[] = {
      {"text", [&] { monitor.show_text(text, 10); }, true, {0, 0, 1440, 960}},
      {"the same text", [&] { monitor.show_text(text, 20); }, false, {}},
      {"not yet its blink", [&] { monitor.advance_to(first_blink - 1); }, false, {}},
      // The cursor's two lines, 13 and 14 of its cell, at twice their size.
      {"the cursor off",
       [&] { monitor.advance_to(first_blink); },
       false,
       {8 * 18, 80 + 2 * 32 + 13 * 2, 18, 4}},
      {"graphics", [&] { monitor.show_graphics(vga); }, true, {0, 0, 1440, 960}},
      {"another background",
       [&] {
         vga.set_background(6);
         monitor.show_graphics(vga);
       },
       false,
       {80, 0, 1280, 960}},
      {"graphics of 350 lines", [&] { monitor.show_graphics(ega); }, true, {0, 0, 1440, 960}},
      {"a smaller surface",
       [&] {
         surface.resize({1000, 700});
       },
       true,
       {0, 0, 1000, 700}},
      {"the surface lost",
       [&] {
         surface.lose();
         monitor.surface_lost();
       },
       true,
       {0, 0, 1000, 700}},
      {"the text again", [&] { monitor.show_text(text, 30); }, true, {0, 0, 1000, 700}},
      // Reduced to 500 × 277 from line 11: the cursor's blocks only.
      {"a surface smaller than the picture",
       [&] {
         surface.resize({500, 300});
       },
       true,
       {0, 0, 500, 300}},
      {"the cursor blinks there",
       [&] { monitor.advance_to(monitor.next_change_ms()); },
       false,
       {50, 11 + 31, 7, 2}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    const Redraw redraw = surface.show(monitor);
    EXPECT_EQ(redraw.whole_surface, step.whole_surface);
    if (step.dest.width == 0) {
      EXPECT_TRUE(redraw.empty());
    } else {
      EXPECT_EQ(redraw.dest, step.dest);
    }
    EXPECT_EQ(surface.wrong_pixels(monitor), 0);
  }
}

TEST(VgaMonitorBlink, EachChangeIsTheTextAsTheVgaDrawsItThenAndGraphicsNeverChangesItself) {
  TextScreen text(80, 25);
  text.textcolor(0x8E);  // blinking yellow
  text.write("Press a key");
  VgaMonitor monitor;
  monitor.show_text(text, 5);
  EXPECT_FALSE(monitor.advance_to(monitor.next_change_ms() - 1));

  // Change after change, the cursor's and the characters', though only what blinks is drawn
  // again.
  ScreenImage fresh;
  for (int changes = 0; changes < 6; ++changes) {
    const std::int64_t t = monitor.next_change_ms();
    ASSERT_TRUE(monitor.advance_to(t));
    draw_text_mode(text_mode_view(text), t, fresh);
    EXPECT_EQ(monitor.picture(), fresh) << "at " << t << " ms";
    EXPECT_GT(monitor.next_change_ms(), t);
  }

  const Framebuffer framebuffer = graphics(480);
  monitor.show_graphics(framebuffer);
  EXPECT_EQ(monitor.next_change_ms(), -1);
  EXPECT_FALSE(monitor.advance_to(1'000'000));
  draw_graphics_mode(framebuffer, fresh);
  EXPECT_EQ(monitor.picture(), fresh);
}

}  // namespace
}  // namespace platform
