/*
 * Shows the framebuffer as one kitty graphics image: scaled to the terminal's pixels, expanded to
 * RGB, deflated, base64-encoded and cut into escape sequences. The last frame sent is remembered,
 * so an identical one costs no output.
 */
#include "platform/kitty_presenter.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace platform {
namespace {

constexpr std::size_t kChunkBytes = 4096;  // base64 bytes a chunk, a multiple of 4

std::string base64(const std::uint8_t* data, std::size_t n) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((n + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < n; i += 3) {
    std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One byte left over gives two characters and "==", two bytes give three and "=".
  if (i < n) {
    std::uint32_t v = data[i] << 16;
    if (i + 1 < n) v |= data[i + 1] << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace

std::string encode_kitty(const IndexImage& image, const Palette& colors) {
  std::vector<std::uint8_t> rgb(image.pixels.size() * 3);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const Rgb& c = colors[image.pixels[i]];
    rgb[3 * i] = c.r;
    rgb[3 * i + 1] = c.g;
    rgb[3 * i + 2] = c.b;
  }
  // Goes in as the buffer's capacity and comes back as the compressed length, which is all that
  // gets encoded.
  uLongf packed_size = compressBound(static_cast<uLong>(rgb.size()));
  std::vector<std::uint8_t> packed(packed_size);
  compress2(packed.data(), &packed_size, rgb.data(), static_cast<uLong>(rgb.size()), Z_BEST_SPEED);
  std::string payload = base64(packed.data(), packed_size);

  std::string out;
  // A payload of 10000 characters goes out as 4096, 4096 and 1808, with m=0 on the last alone.
  // Testing for 0 sends one chunk even if the payload is empty.
  for (std::size_t at = 0; at < payload.size() || at == 0; at += kChunkBytes) {
    const bool last = at + kChunkBytes >= payload.size();
    out += "\x1b_G";
    // Only the first chunk describes the image. C=1 leaves the cursor where it is, and q=2
    // silences replies, which would arrive as keyboard input.
    if (at == 0) {
      out += "a=T,f=24,o=z,s=" + std::to_string(image.width) +
             ",v=" + std::to_string(image.height) +
             ",i=" + std::to_string(KittyPresenter::kImageId) + ",p=1,C=1,q=2,";
    }
    out += last ? "m=0;" : "m=1;";
    out.append(payload, at, kChunkBytes);
    out += "\x1b\\";
  }
  return out;
}

void KittyPresenter::present(const Framebuffer& fb, const TerminalSize& size, std::string& out) {
  IndexImage image =
      scale_picture(fb, fit_picture(fb.width(), fb.height(), size.width_px, size.height_px));
  std::string frame = "\x1b[H" + encode_kitty(image, fb.shown_colors());
  // Comparing the encoded bytes catches palette and size changes as well as changed pixels.
  if (frame == sent_) return;
  out += frame;
  sent_ = std::move(frame);
}

void KittyPresenter::leave(std::string& out) {
  out += "\x1b_Ga=d,d=I,i=" + std::to_string(kImageId) + ",q=2\x1b\\";
  sent_.clear();
}

}  // namespace platform
