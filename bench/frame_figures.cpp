// Item 3's picture from framebuffer to bytes, in-process, with Google Benchmark. For each
// presenter, what the program does at every entry to graphics mode: the presenter is told that
// the screen was cleared, then fits the framebuffer to the terminal and encodes all of it. The
// size is everything it appends, cursor and erase included, except for sixel, where the image
// alone (ESC P to ESC \) is set beside libsixel's.
//
// Beside them, on the same picture with the same three colours: libsixel encoding the framebuffer's
// palette indices, with no repeat cap (ours has none either), and the floor of a kitty frame: the
// smallest PNG of the picture at its own size, in the fewest bytes of a kitty command that shows
// it over the cells it takes. A picture larger than the screen is enlarged by the terminal from
// that PNG, as ours is: a PNG of the enlarged picture would be no floor, only a worse way.
#include <png.h>
#include <sixel/sixel.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cell_floor.h"
#include "figures.h"
#include "measured.h"
#include "platform/models/video/png_encoder.h"
#include "platform/pc/recorder.h"
#include "platform/presenters/block_presenter.h"
#include "platform/presenters/kitty_presenter.h"
#include "platform/presenters/sixel_presenter.h"
#include "support/pictures.h"

namespace bench {
namespace {

// The terminals of the pictures, as on the pseudo-terminals: cells of 10 x 20 pixels.
const platform::TerminalSize kOwnSize{80, 25, 800, 500};       // 640 x 480 at 1:1
const platform::TerminalSize kFourTimes{256, 96, 2560, 1920};  // 2560 x 1920
const platform::TerminalSize kCells{80, 25, 0, 0};

const platform::Framebuffer& item_three() {
  static const platform::Framebuffer fb = test::item_three_picture();
  return fb;
}

// Item 1's picture: its point where it was made, then moved twice, in red and magenta on brown.
platform::Framebuffer item_one_picture() {
  platform::Framebuffer fb(640, 480, platform::kTextModeColors);
  fb.set_background(6);
  fb.put(20, 20, 4);
  fb.put(100, 100, 5);
  fb.put(110, 110, 5);
  return fb;
}

// The presenters as the program makes them: no size limit from the terminal, 256 colours.
std::unique_ptr<platform::GraphicsPresenter> make_presenter(const std::string& name) {
  if (name == "sixel") return std::make_unique<platform::SixelPresenter>();
  if (name == "kitty") return std::make_unique<platform::KittyPresenter>();
  return std::make_unique<platform::BlockPresenter>(
      platform::TerminalTraits{platform::ColorMode::palette256});
}

// A picture as at an entry to graphics mode: the presenter told that the screen was cleared,
// then everything from the framebuffer to the bytes.
void present_anew(platform::GraphicsPresenter& presenter, const platform::TerminalSize& size,
                  std::string& out) {
  presenter.invalidate();
  out.clear();
  presenter.present(item_three(), size, platform::PictureCap{}, out);
}

std::string first_frame(const std::string& presenter, const platform::TerminalSize& size) {
  std::string out;
  present_anew(*make_presenter(presenter), size, out);
  return out;
}

void present_picture(benchmark::State& state, const char* presenter, platform::TerminalSize size) {
  std::unique_ptr<platform::GraphicsPresenter> p = make_presenter(presenter);
  std::string out;
  for ([[maybe_unused]] auto _ : state) {
    present_anew(*p, size, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK_CAPTURE(present_picture, sixel, "sixel", kOwnSize);
BENCHMARK_CAPTURE(present_picture, kitty, "kitty", kOwnSize);
BENCHMARK_CAPTURE(present_picture, kitty_4x, "kitty", kFourTimes);
BENCHMARK_CAPTURE(present_picture, blocks, "blocks", kCells);

// What a recording adds at a picture's key wait: its snapshot as the recorder makes it, each a
// new file in a folder of the machine's disk; and of that, the PNG alone.
void recorded_snapshot(benchmark::State& state) {
  std::string folder = (std::filesystem::temp_directory_path() / "cpoint-shots-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("no folder to record into");
    return;
  }
  std::string error;
  std::unique_ptr<platform::Recorder> recorder = platform::Recorder::open(folder + "/run", error);
  if (recorder == nullptr) state.SkipWithError(error.c_str());
  for ([[maybe_unused]] auto _ : state) recorder->snapshot(item_three());
  recorder.reset();
  std::filesystem::remove_all(folder);
}
BENCHMARK(recorded_snapshot)->Iterations(2000);

void snapshot_png(benchmark::State& state) {
  for ([[maybe_unused]] auto _ : state)
    benchmark::DoNotOptimize(
        platform::encode_png(item_three().view(), item_three().shown_colors()));
}
BENCHMARK(snapshot_png);

// The picture with only the colours it shows, numbered from 0 in palette order.
struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;
  std::vector<platform::Rgb> colours;
};

IndexedPicture indexed_picture() {
  const platform::Framebuffer& fb = item_three();
  const platform::Palette shown = fb.shown_colors();
  const std::size_t count = static_cast<std::size_t>(fb.width()) * fb.height();
  std::vector<int> number(16, -1);
  std::vector<bool> used(16, false);
  for (std::size_t i = 0; i < count; ++i) used[fb.pixels()[i] & 15] = true;
  IndexedPicture p;
  for (std::size_t c = 0; c < 16; ++c) {
    if (!used[c]) continue;
    number[c] = static_cast<int>(p.colours.size());
    p.colours.push_back(shown[c]);
  }
  p.width = fb.width();
  p.height = fb.height();
  p.pixels.resize(count);
  for (std::size_t i = 0; i < count; ++i)
    p.pixels[i] = static_cast<unsigned char>(number[fb.pixels()[i] & 15]);
  return p;
}

const IndexedPicture& own_size_picture() {
  static const IndexedPicture p = indexed_picture();
  return p;
}

int count_bytes(char*, int size, void* total) {
  *static_cast<std::size_t*>(total) += static_cast<std::size_t>(size);
  return 0;
}

std::size_t libsixel_encode(const IndexedPicture& picture, int policy) {
  std::size_t bytes = 0;
  sixel_output_t* output = nullptr;
  sixel_dither_t* dither = nullptr;
  sixel_output_new(&output, count_bytes, &bytes, nullptr);
  sixel_output_set_encode_policy(output, policy);
  sixel_output_set_gri_arg_limit(output, 0);
  const int colours = static_cast<int>(picture.colours.size());
  sixel_dither_new(&dither, colours, nullptr);
  std::vector<unsigned char> palette;
  for (const platform::Rgb& c : picture.colours) palette.insert(palette.end(), {c.r, c.g, c.b});
  sixel_dither_set_palette(dither, palette.data());
  sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
  std::vector<unsigned char> pixels = picture.pixels;  // libsixel takes them as writable
  sixel_encode(pixels.data(), picture.width, picture.height, 8, dither, output);
  sixel_dither_unref(dither);
  sixel_output_unref(output);
  return bytes;
}

void libsixel_picture(benchmark::State& state) {
  for ([[maybe_unused]] auto _ : state)
    benchmark::DoNotOptimize(libsixel_encode(own_size_picture(), SIXEL_ENCODEPOLICY_AUTO));
}
BENCHMARK(libsixel_picture);

void append_png_bytes(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

std::vector<unsigned char> png_of(const IndexedPicture& picture, int filters) {
  std::vector<unsigned char> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, append_png_bytes, nullptr);
  const std::size_t n = picture.colours.size();
  const int depth = n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), depth, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  for (const platform::Rgb& c : picture.colours) palette.push_back({c.r, c.g, c.b});
  png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_set_compression_level(png, 9);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
  png_write_info(png, info);
  png_set_packing(png);  // one pixel a byte in, packed to `depth` bits in the file
  for (int y = 0; y < picture.height; ++y)
    png_write_row(png, picture.pixels.data() + static_cast<std::size_t>(y) * picture.width);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// The smallest lossless PNG of the picture: its palette at the fewest bits a pixel, the best
// compression, no filter or the adaptive ones, whichever comes out smaller.
std::size_t smallest_png_bytes(const IndexedPicture& picture) {
  return std::min(png_of(picture, PNG_FILTER_NONE).size(), png_of(picture, PNG_ALL_FILTERS).size());
}

// The fewest bytes of a kitty command that shows a PNG: a=T,f=100, the cells it is to cover when
// the terminal is to enlarge it (`placement`, such as ",c=256,r=96"), and the PNG in base64, in
// chunks of at most 4096 bytes, each in ESC _ G ... ; ... ESC \, all but the first with only m=.
std::size_t kitty_command_bytes(std::size_t png_bytes, const std::string& placement) {
  const std::size_t payload = (png_bytes + 2) / 3 * 4;
  const std::size_t chunks = std::max<std::size_t>(1, (payload + 4095) / 4096);
  std::size_t bytes =
      payload + chunks * std::strlen("\x1b_G;\x1b\\") + std::strlen("a=T,f=100") + placement.size();
  if (chunks > 1) bytes += std::strlen(",m=1") + (chunks - 1) * std::strlen("m=0");
  return bytes;
}

std::size_t sixel_image_bytes(const std::string& frame) {
  const std::size_t start = frame.find("\x1bP");
  return start == std::string::npos ? 0 : frame.size() - start;
}

}  // namespace

void frame_figures(Table& table) {
  auto us = [](const char* name) { return measured(name).ns / 1e3; };
  const double sixel_bytes = static_cast<double>(sixel_image_bytes(first_frame("sixel", kOwnSize)));
  const double libsixel_smallest =
      static_cast<double>(libsixel_encode(own_size_picture(), SIXEL_ENCODEPOLICY_SIZE));
  table.add(Row("sixel: item 3, room for 1:1, framebuffer to bytes",
                {us("present_picture/sixel"), "µs", 1})
                .against({us("libsixel_picture"), "µs", 1, "libsixel, policy auto"})
                .aiming("< libsixel", us("present_picture/sixel") < us("libsixel_picture")));
  table.add(Row("sixel: item 3, room for 1:1, size of the image", {sixel_bytes, "B"})
                .against({libsixel_smallest, "B", 0, "libsixel, policy size"})
                .aiming("<= libsixel", sixel_bytes <= libsixel_smallest));

  struct Kitty {
    const char* benchmark;
    const char* what;
    platform::TerminalSize size;
    std::string placement;  // the cells the picture covers, when the terminal enlarges it
  };
  const std::size_t smallest_png = smallest_png_bytes(own_size_picture());
  for (const Kitty& k :
       {Kitty{"present_picture/kitty", "room for 1:1", kOwnSize, ""},
        Kitty{"present_picture/kitty_4x", "room for 4 x", kFourTimes,
              ",c=" + std::to_string(kFourTimes.cols) + ",r=" + std::to_string(kFourTimes.rows)}}) {
    const double bytes = static_cast<double>(first_frame("kitty", k.size).size());
    const double floor = static_cast<double>(kitty_command_bytes(smallest_png, k.placement));
    table.add(Row(std::string("kitty: item 3, ") + k.what + ", framebuffer to bytes",
                  {us(k.benchmark), "µs", 1})
                  .against({us("present_picture/sixel"), "µs", 1, "ours in sixel, room for 1:1"})
                  .aiming("<= 2 x sixel's", us(k.benchmark) <= 2 * us("present_picture/sixel")));
    table.add(Row(std::string("kitty: item 3, ") + k.what + ", size of the frame", {bytes, "B"})
                  .above({floor, "B", 0, "smallest PNG at 1:1"})
                  .aiming("<= 1.15 x the floor", bytes <= 1.15 * floor));
  }
  table.add(Row("recording: item 3's snapshot, its PNG, a file made new, written, closed",
                {us("recorded_snapshot/iterations:2000"), "µs", 1}));
  table.add(Row("recording: item 3's snapshot, its PNG alone", {us("snapshot_png"), "µs", 1}));
  table.add(Row("blocks: item 3, 80 x 25 cells, framebuffer to bytes",
                {us("present_picture/blocks"), "µs", 1}));
  // Half blocks as the program shows them at an entry to graphics mode, against the fewest
  // bytes of the same cells, on a terminal whose erases paint in colour (xterm's kind) and on
  // one whose erases do not (GNU screen's).
  struct Blocks {
    const char* items;
    platform::Framebuffer picture;
  };
  const Blocks pictures[] = {{"item 1", item_one_picture()},
                             {"items 3 and 4", test::item_three_picture()}};
  for (const Blocks& b : pictures) {
    for (platform::TerminalSize size : {kCells, platform::TerminalSize{160, 50, 0, 0}}) {
      for (bool erases_in_colour : {true, false}) {
        platform::TerminalTraits traits{platform::ColorMode::palette256, erases_in_colour};
        traits.erase_characters = erases_in_colour;
        platform::BlockPresenter presenter(traits);
        std::string out;
        presenter.present(b.picture, size, platform::PictureCap{}, out);
        platform::CellGrid cells;
        platform::BlockPresenter::draw(b.picture, size.cols, size.rows, cells);
        const auto bytes = static_cast<double>(out.size());
        const auto floor = static_cast<double>(fewest_bytes_for(cells, traits));
        table.add(Row("blocks: " + std::string(b.items) + ", " + std::to_string(size.cols) + " x " +
                          std::to_string(size.rows) + " cells, " +
                          (erases_in_colour ? "erases in colour" : "erases in its own colours") +
                          ", size of the frame",
                      {bytes, "B"})
                      .above({floor, "B", 0, "fewest bytes of the same cells"})
                      .aiming("<= 1.1 x the floor", bytes <= 1.1 * floor));
      }
    }
  }

  table.note(std::string("libsixel ") + LIBSIXEL_VERSION +
             ": sixel_encode of the 8-bit palette indices, a palette of the 3 colours shown, "
             "sixel_output_set_gri_arg_limit 0 (no repeat cap)");
  table.note(
      std::string("smallest PNG: libpng ") + PNG_LIBPNG_VER_STRING +
      ", the 3 colours at 2 bits a pixel, compression 9, no filter or adaptive (the "
      "smaller), of the picture at 1:1, in a kitty command a=T,f=100 (and c=256,r=96 where the "
      "terminal enlarges it to 4 x), 4096-byte chunks");
}

}  // namespace bench
