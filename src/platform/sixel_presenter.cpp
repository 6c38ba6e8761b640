#include "platform/sixel_presenter.h"

#include <algorithm>
#include <array>

namespace platform {
namespace {

// The largest repeat count the sixel format allows.
constexpr int kMaxRepeat = 32767;

void append_number(std::string& out, int n) { out += std::to_string(n); }

void append_run(std::string& out, char sixel, int count) {
  while (count > 0) {
    int n = std::min(count, kMaxRepeat);
    if (n > 3) {
      out += '!';
      append_number(out, n);
      out += sixel;
    } else {
      out.append(static_cast<std::size_t>(n), sixel);
    }
    count -= n;
  }
}

// Colour components in percent, as sixel colour registers take them.
int percent(std::uint8_t v) { return (v * 100 + 127) / 255; }

}  // namespace

std::string encode_sixel(const IndexImage& image, const Palette& colors) {
  const int width = image.width;
  const int bands = (image.height + 5) / 6;
  std::string out = "\x1bPq\"1;1;";  // aspect 1:1, unpainted pixels opaque
  append_number(out, width);
  out += ';';
  append_number(out, image.height);

  std::array<bool, 16> used{};
  used[0] = true;  // the background, under everything
  for (std::uint8_t v : image.pixels) used[v] = true;
  for (int c = 0; c < 16; ++c) {
    if (!used[static_cast<std::size_t>(c)]) continue;
    const Rgb& rgb = colors[static_cast<std::size_t>(c)];
    out += '#';
    append_number(out, c);
    out += ";2;";
    append_number(out, percent(rgb.r));
    out += ';';
    append_number(out, percent(rgb.g));
    out += ';';
    append_number(out, percent(rgb.b));
  }

  // For one band: the six bits of every column, for each colour, and how far each colour reaches.
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(16 * width));
  std::array<int, 16> reach{};
  int selected = -1;
  for (int band = 0; band < bands; ++band) {
    std::fill(bits.begin(), bits.end(), 0);
    reach.fill(0);
    const int top = band * 6;
    const int rows = std::min(6, image.height - top);
    for (int r = 0; r < rows; ++r) {
      const std::uint8_t* row = image.pixels.data() + static_cast<std::size_t>(top + r) * width;
      for (int x = 0; x < width; ++x) {
        std::uint8_t v = row[x];
        if (v == 0) continue;
        bits[static_cast<std::size_t>(v) * width + x] |= static_cast<std::uint8_t>(1 << r);
        reach[v] = std::max(reach[v], x + 1);
      }
    }
    if (selected != 0) {
      out += "#0";
      selected = 0;
    }
    append_run(out, static_cast<char>(0x3F + (1 << rows) - 1), width);
    // Then each other colour of the band, over it.
    for (int c = 1; c < 16; ++c) {
      if (reach[static_cast<std::size_t>(c)] == 0) continue;
      out += "$#";
      append_number(out, c);
      selected = c;
      const std::uint8_t* column = bits.data() + static_cast<std::size_t>(c) * width;
      for (int x = 0; x < reach[static_cast<std::size_t>(c)];) {
        int run = 1;
        while (x + run < reach[static_cast<std::size_t>(c)] && column[x + run] == column[x]) ++run;
        append_run(out, static_cast<char>(0x3F + column[x]), run);
        x += run;
      }
    }
    if (band + 1 < bands) out += '-';
  }
  out += "\x1b\\";
  return out;
}

void SixelPresenter::present(const Framebuffer& fb, const TerminalSize& size, std::string& out) {
  // A spare text row under the picture: terminals differ in where an image leaves the cursor, and
  // one that reaches the bottom row scrolls.
  int room_w = size.width_px;
  int room_h = size.height_px - size.height_px / std::max(size.rows, 1);
  if (max_width_px_ > 0) room_w = std::min(room_w, max_width_px_);
  if (max_height_px_ > 0) room_h = std::min(room_h, max_height_px_);
  IndexImage image = scale_picture(fb, fit_picture(fb.width(), fb.height(), room_w, room_h));
  std::string frame = "\x1b[H" + encode_sixel(image, fb.shown_colors());
  if (frame == sent_) return;
  // A smaller picture than the last one would leave some of that one standing.
  if (sent_.empty()) out += "\x1b[2J";
  out += frame;
  sent_ = std::move(frame);
}

}  // namespace platform
