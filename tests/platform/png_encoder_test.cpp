// Our PNGs read back by libpng: the pixels in their colours, in as few bits as the colours need.
#include "platform/models/video/png_encoder.h"

#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>

#include "platform/models/video/scaling.h"
#include "support/pictures.h"

namespace platform {
namespace {

struct Read {
  int width = 0, height = 0;
  int bit_depth = 0;
  int palette_entries = 0;
  std::vector<std::uint8_t> rgb;
};

Read read_png(const std::vector<std::uint8_t>& png) {
  Read r;
  // The header's own fields: IHDR is the first chunk, PLTE the next one here.
  if (png.size() < 41) return r;
  r.bit_depth = png[24];
  EXPECT_EQ(png[25], PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(std::string(png.begin() + 37, png.begin() + 41), "PLTE");
  r.palette_entries = ((png[33] << 24) | (png[34] << 16) | (png[35] << 8) | png[36]) / 3;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return r;
  image.format = PNG_FORMAT_RGB;
  r.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, r.rgb.data(), 0, nullptr)) return r;
  r.width = static_cast<int>(image.width);
  r.height = static_cast<int>(image.height);
  return r;
}

TEST(PngEncoder, EveryPixelInItsColourInTheFewestBits) {
  Palette colors = kTextModeColors;
  colors[0] = kTextModeColors[6];  // the brown background: value 6 looks the same
  std::mt19937 random(5);
  struct Case {
    std::vector<std::uint8_t> values;  // drawn at random
    int bit_depth, palette_entries;
  } cases[] = {
      {{0}, 1, 1},
      {{0, 5}, 1, 2},
      {{0, 6}, 1, 1},
      {{0, 2, 5}, 2, 3},
      {{1, 2, 3, 4}, 2, 4},
      {{0, 1, 2, 3, 4}, 4, 5},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 4, 15},
  };
  for (const Case& c : cases) {
    // Widths that end a row in the middle of a byte, at every depth; every value present.
    for (int width : {1, 3, 7, 9, 640}) {
      SCOPED_TRACE(std::to_string(c.values.size()) + " values, " + std::to_string(width) + " wide");
      IndexImage picture{width, 16,
                         std::vector<std::uint8_t>(static_cast<std::size_t>(width) * 16)};
      for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = c.values[i < c.values.size() ? i : random() % c.values.size()];
      Read r = read_png(encode_png(picture.view(), colors));
      EXPECT_EQ(r.bit_depth, c.bit_depth);
      EXPECT_EQ(r.palette_entries, c.palette_entries);
      ASSERT_EQ(r.width, width);
      ASSERT_EQ(r.height, 16);
      for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        const Rgb& want = colors[picture.pixels[i]];
        ASSERT_TRUE(r.rgb[3 * i] == want.r && r.rgb[3 * i + 1] == want.g &&
                    r.rgb[3 * i + 2] == want.b)
            << "pixel " << i;
      }
    }
  }
}

TEST(PngEncoder, ThePictureOfTheDemonstrationsIsTwoBitsAPixel) {
  Framebuffer fb = test::item_three_picture();
  std::vector<std::uint8_t> png = encode_png(fb.view(), fb.shown_colors());
  Read r = read_png(png);
  EXPECT_EQ(r.bit_depth, 2);
  EXPECT_EQ(r.palette_entries, 3);
  EXPECT_EQ(r.width, 640);
  EXPECT_EQ(r.height, 480);
}

TEST(PngEncoder, NoMemoryIsNoPictureNotACrash) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory needs the address space a limit would take";
#else
  // A large noisy picture, encoded with hardly any address space left: libpng or the output
  // fails, and the encoder says so, and nothing else: standard error is the terminal's.
  IndexImage noise{4000, 2000, std::vector<std::uint8_t>(8'000'000)};
  std::mt19937 random(3);
  for (auto& v : noise.pixels) v = static_cast<std::uint8_t>(random() % 16);
  int said[2];
  ASSERT_EQ(pipe(said), 0);
  pid_t child = fork();
  if (child == 0) {
    dup2(said[1], 2);
    rlimit now{};
    getrlimit(RLIMIT_AS, &now);
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
      std::fclose(f);
    }
    rlimit tight{
        static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + 2'000'000,
        now.rlim_max};
    if (pages == 0 || setrlimit(RLIMIT_AS, &tight) != 0) _exit(2);
    _exit(encode_png(noise.view(), kTextModeColors).empty() ? 0 : 1);
  }
  close(said[1]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  char text[256];
  const ssize_t n = read(said[0], text, sizeof text);
  close(said[0]);
  EXPECT_EQ(n, 0) << std::string(text, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
#endif
}

}  // namespace
}  // namespace platform
