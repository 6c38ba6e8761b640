// Writes the VGA's picture of the main screen, as the program leaves it after "6", to two PPM
// files in the folder named: one with the cursor shown, one with it hidden. The page's canvas
// must show one of them, pixel for pixel.
#include <cstdio>
#include <string>

#include "demo.h"
#include "platform/models/video/vga_raster.h"
#include "support/pc.h"

namespace {

bool write_ppm(const std::string& path, const platform::ScreenImage& image) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  std::fprintf(out, "P6\n%d %d\n255\n", image.width_px, image.height_px);
  for (int y = 0; y < image.height_px; ++y) {
    for (int x = 0; x < image.width_px; ++x) {
      const platform::Rgb c = image.at(x, y);
      const unsigned char rgb[3] = {c.r, c.g, c.b};
      std::fwrite(rgb, 1, 3, out);
    }
  }
  return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  platform::TextScreen screen(80, 25);
  {
    test::Pc pc({.keys = {"6"}, .record = false});
    menu();
    screen = pc.machine().screen();
  }
  bool written = true;
  for (bool cursor_shown : {true, false}) {
    std::int64_t time_ms = 0;
    while (platform::vga::cursor_shown_at(time_ms) != cursor_shown)
      time_ms = platform::vga::next_blink_change_ms(time_ms);
    platform::ScreenImage image;
    platform::draw_text_mode(platform::text_mode_view(screen), time_ms, image);
    written = write_ppm(folder + (cursor_shown ? "/main_screen_cursor_shown.ppm"
                                               : "/main_screen_cursor_hidden.ppm"),
                        image) &&
              written;
  }
  if (!written) std::perror(folder.c_str());
  return written ? 0 : 1;
}
