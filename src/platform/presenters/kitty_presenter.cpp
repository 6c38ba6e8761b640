#include "platform/presenters/kitty_presenter.h"

#include <algorithm>
#include <vector>

#include "platform/models/video/png_encoder.h"

namespace platform {
namespace {

constexpr std::size_t kChunkBytes = 4096;  // base64 bytes a chunk, a multiple of 4

void append_base64(const std::uint8_t* data, std::size_t n, std::string& out) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t i = 0;
  for (; i + 2 < n; i += 3) {
    std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (i < n) {
    std::uint32_t v = data[i] << 16;
    if (i + 1 < n) v |= data[i + 1] << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
}

void append_key(std::string& out, const char* key, int value) {
  out += key;
  out += std::to_string(value);
  out += ',';
}

}  // namespace

void encode_kitty(const std::vector<std::uint8_t>& png, const KittyPlacement& placement,
                  std::string& out) {
  out += "\x1b_Ga=T,f=100,";
  append_key(out, "i=", KittyPresenter::kImageId);
  out += "p=1,C=1,q=2,";
  if (placement.cols > 0) append_key(out, "c=", placement.cols);
  if (placement.rows > 0) append_key(out, "r=", placement.rows);
  if (placement.offset_x > 0) append_key(out, "X=", placement.offset_x);
  if (placement.offset_y > 0) append_key(out, "Y=", placement.offset_y);
  // Whole groups of three bytes a chunk, so that every chunk but the last is whole base64.
  constexpr std::size_t kChunkInput = kChunkBytes / 4 * 3;
  std::size_t at = 0;
  do {
    const std::size_t n = std::min(kChunkInput, png.size() - at);
    if (at > 0) out += "\x1b_G";
    out += at + n < png.size() ? "m=1;" : "m=0;";
    append_base64(png.data() + at, n, out);
    out += "\x1b\\";
    at += n;
  } while (at < png.size());
}

void KittyPresenter::present(const Framebuffer& fb, const TerminalSize& size, const PictureCap& cap,
                             std::string& out) {
  const CellSize cell = cell_size(size);
  const int cols = std::max(size.cols, 1);
  const int rows = std::max(size.rows, 1);
  const Fit fit = fit_picture(fb.width(), fb.height(), cols * cell.width_px, rows * cell.height_px,
                              cap.width_px, cap.height_px);
  KittyPlacement placement;
  int col = 0;
  int row = 0;
  PixelView picture = fb.view();
  if (fit.width > fb.width()) {
    // Enlarged, the picture goes at its own size and the terminal scales it, pixel for pixel:
    // it is made to end at a cell's edge and start an offset into its first cell.
    placement.cols = (fit.width + cell.width_px - 1) / cell.width_px;
    placement.rows = (fit.height + cell.height_px - 1) / cell.height_px;
    placement.offset_x = placement.cols * cell.width_px - fit.width;
    placement.offset_y = placement.rows * cell.height_px - fit.height;
    // The first cell that puts the picture nearest its centred place, inside the room.
    col = std::clamp((fit.left - placement.offset_x + cell.width_px / 2) / cell.width_px, 0,
                     std::max(0, cols - placement.cols));
    row = std::clamp((fit.top - placement.offset_y + cell.height_px / 2) / cell.height_px, 0,
                     std::max(0, rows - placement.rows));
  } else {
    // Reduced, the terminal would drop pixels: the picture goes at its fitted size, exactly
    // centred.
    picture = scaler_.scale(fb.view(), fit.width, fit.height);
    col = fit.left / cell.width_px;
    row = fit.top / cell.height_px;
    placement.offset_x = fit.left % cell.width_px;
    placement.offset_y = fit.top % cell.height_px;
  }
  std::vector<std::uint8_t> png = encode_png(picture, fb.shown_colors());
  if (png.empty()) return;  // no memory for it: the last picture stays

  frame_.clear();
  frame_ += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(col + 1) + 'H';
  encode_kitty(png, placement, frame_);
  if (frame_ == sent_) return;
  out += frame_;
  std::swap(frame_, sent_);
}

void KittyPresenter::leave(std::string& out) {
  out += "\x1b_Ga=d,d=I,i=" + std::to_string(kImageId) + ",q=2\x1b\\";
  sent_.clear();
}

}  // namespace platform
