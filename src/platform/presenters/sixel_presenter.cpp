#include "platform/presenters/sixel_presenter.h"

#include <algorithm>
#include <array>
#include <vector>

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

void encode_sixel(const PixelView& picture, const Palette& colors, std::string& out) {
  const int width = picture.width;
  const std::size_t row_size = static_cast<std::size_t>(width);
  const int bands = (picture.height + 5) / 6;
  out += "\x1bPq\"1;1;";  // aspect 1:1, unpainted pixels opaque
  append_number(out, width);
  out += ';';
  append_number(out, picture.height);

  std::array<bool, 16> used{};
  used[0] = true;  // the background, under everything
  for (int y = 0; y < picture.height; ++y) {
    const std::uint8_t* row = picture.row(y);
    for (int x = skip_background(row, 0, width); x < width; x = skip_background(row, x + 1, width))
      used[row[x] & 0x0F] = true;
  }
  for (std::size_t c = 0; c < 16; ++c) {
    if (!used[c]) continue;
    const Rgb& rgb = colors[c];
    out += '#';
    append_number(out, static_cast<int>(c));
    out += ";2;";
    append_number(out, percent(rgb.r));
    out += ';';
    append_number(out, percent(rgb.g));
    out += ';';
    append_number(out, percent(rgb.b));
  }

  // For one band: the six bits of every column, for each colour, and how far each colour reaches.
  std::vector<std::uint8_t> bits(16 * row_size);
  std::array<int, 16> reach{};
  int selected = -1;
  for (int band = 0; band < bands; ++band) {
    // Cleared only as far as the last band set them.
    for (std::size_t c = 1; c < 16; ++c)
      std::fill_n(bits.begin() + static_cast<std::ptrdiff_t>(c * row_size), reach[c], 0);
    reach.fill(0);
    const int top = band * 6;
    const int rows = std::min(6, picture.height - top);
    for (int r = 0; r < rows; ++r) {
      const std::uint8_t* row = picture.row(top + r);
      for (int x = skip_background(row, 0, width); x < width;
           x = skip_background(row, x + 1, width)) {
        const std::size_t v = row[x] & 0x0F;
        bits[v * row_size + static_cast<std::size_t>(x)] |= static_cast<std::uint8_t>(1 << r);
        reach[v] = std::max(reach[v], x + 1);
      }
    }
    if (selected != 0) {
      out += "#0";
      selected = 0;
    }
    append_run(out, static_cast<char>(0x3F + (1 << rows) - 1), width);
    // Then each other colour of the band, over it.
    for (std::size_t c = 1; c < 16; ++c) {
      if (reach[c] == 0) continue;
      out += "$#";
      append_number(out, static_cast<int>(c));
      selected = static_cast<int>(c);
      const std::uint8_t* column = bits.data() + c * row_size;
      for (int x = 0; x < reach[c];) {
        int run = 1;
        while (x + run < reach[c] && column[x + run] == column[x]) ++run;
        append_run(out, static_cast<char>(0x3F + column[x]), run);
        x += run;
      }
    }
    if (band + 1 < bands) out += '-';
  }
  out += "\x1b\\";
}

void SixelPresenter::present(const Framebuffer& fb, const TerminalSize& size, const PictureCap& cap,
                             std::string& out) {
  const CellSize cell = cell_size(size);
  // A spare text row under the picture: terminals differ in where an image leaves the cursor, and
  // one that reaches the bottom row scrolls.
  const int room_w = std::max(size.cols, 1) * cell.width_px;
  const int room_h = (std::max(size.rows, 1) - 1) * cell.height_px;
  Fit fit = fit_picture(fb.width(), fb.height(), room_w, room_h, cap.width_px, cap.height_px);
  // An image starts at a cell's corner: the one nearest the centred place that keeps it inside.
  const int col = std::max(0, std::min((fit.left + cell.width_px / 2) / cell.width_px,
                                       (room_w - fit.width) / cell.width_px));
  const int row = std::max(0, std::min((fit.top + cell.height_px / 2) / cell.height_px,
                                       (room_h - fit.height) / cell.height_px));
  fit.left = col * cell.width_px;
  fit.top = row * cell.height_px;

  frame_.clear();
  frame_ += "\x1b[";
  append_number(frame_, row + 1);
  frame_ += ';';
  append_number(frame_, col + 1);
  frame_ += 'H';
  encode_sixel(scaler_.scale(fb.view(), fit.width, fit.height), fb.shown_colors(), frame_);
  if (frame_ == sent_) return;
  // A picture in another place, or of another size, would leave some of the last one standing.
  if (sent_.empty() || fit != sent_fit_) out += "\x1b[2J";
  out += frame_;
  std::swap(frame_, sent_);
  sent_fit_ = fit;
}

}  // namespace platform
