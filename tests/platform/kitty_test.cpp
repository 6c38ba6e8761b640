// Our kitty graphics commands, taken apart: the chunks, the keys, and the pixels once the base64
// and the zlib stream are undone.
#include "platform/kitty_presenter.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace platform {
namespace {

struct Command {
  std::map<std::string, std::string> keys;
  std::string payload;
};

std::vector<Command> commands_of(const std::string& bytes) {
  std::vector<Command> out;
  std::size_t at = 0;
  while ((at = bytes.find("\x1b_G", at)) != std::string::npos) {
    std::size_t end = bytes.find("\x1b\\", at);
    std::string body = bytes.substr(at + 3, end - at - 3);
    std::size_t semi = body.find(';');
    Command c;
    std::string control = body.substr(0, semi);
    if (semi != std::string::npos) c.payload = body.substr(semi + 1);
    for (std::size_t k = 0; k < control.size();) {
      std::size_t comma = control.find(',', k);
      std::string pair = control.substr(k, comma - k);
      c.keys[pair.substr(0, pair.find('='))] = pair.substr(pair.find('=') + 1);
      if (comma == std::string::npos) break;
      k = comma + 1;
    }
    out.push_back(c);
    at = end + 2;
  }
  return out;
}

std::vector<std::uint8_t> unbase64(const std::string& s) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    return c == '+' ? 62 : c == '/' ? 63 : -1;
  };
  std::vector<std::uint8_t> out;
  std::uint32_t bits = 0;
  int count = 0;
  for (char c : s) {
    int v = value(c);
    if (v < 0) continue;
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<std::uint8_t>((bits >> count) & 0xFF));
    }
  }
  return out;
}

void expect_shows(const std::string& bytes, const IndexImage& image, const Palette& colors) {
  std::vector<Command> commands = commands_of(bytes);
  ASSERT_FALSE(commands.empty());
  const Command& first = commands.front();
  EXPECT_EQ(first.keys.at("a"), "T");
  EXPECT_EQ(first.keys.at("f"), "24");
  EXPECT_EQ(first.keys.at("o"), "z");
  EXPECT_EQ(first.keys.at("s"), std::to_string(image.width));
  EXPECT_EQ(first.keys.at("v"), std::to_string(image.height));
  EXPECT_EQ(first.keys.at("i"), "1");
  EXPECT_EQ(first.keys.at("p"), "1");
  EXPECT_EQ(first.keys.at("C"), "1");
  EXPECT_EQ(first.keys.at("q"), "2");
  std::string payload;
  for (std::size_t k = 0; k < commands.size(); ++k) {
    const Command& c = commands[k];
    bool last = k + 1 == commands.size();
    EXPECT_EQ(c.keys.at("m"), last ? "0" : "1");
    if (k > 0) {
      EXPECT_EQ(c.keys.size(), 1u) << "later chunks carry only m";
    }
    EXPECT_LE(c.payload.size(), 4096u);
    if (!last) {
      EXPECT_EQ(c.payload.size() % 4, 0u);
    }
    payload += c.payload;
  }
  std::vector<std::uint8_t> packed = unbase64(payload);
  std::vector<std::uint8_t> rgb(image.pixels.size() * 3);
  uLongf size = static_cast<uLongf>(rgb.size());
  ASSERT_EQ(uncompress(rgb.data(), &size, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
  ASSERT_EQ(size, rgb.size());
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const Rgb& want = colors[image.pixels[i]];
    ASSERT_TRUE(rgb[3 * i] == want.r && rgb[3 * i + 1] == want.g && rgb[3 * i + 2] == want.b)
        << "pixel " << i;
  }
}

TEST(Kitty, FramesDecodeToTheirPixels) {
  std::mt19937 random(11);
  Palette colors = kTextModeColors;
  colors[0] = kTextModeColors[6];  // the brown background
  for (auto [w, h] : {std::pair{1, 1}, std::pair{16, 9}, std::pair{640, 480}, std::pair{97, 211}}) {
    IndexImage image{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h)};
    for (auto& v : image.pixels)
      v = random() % 5 == 0 ? static_cast<std::uint8_t>(random() % 16) : 0;
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    expect_shows(encode_kitty(image, colors), image, colors);
  }
}

TEST(Kitty, ThePresenterPlacesReplacesAndDeletes) {
  Framebuffer fb(640, 480, kTextModeColors);
  fb.set_background(6);
  fb.put(100, 200, 5);
  KittyPresenter presenter;
  std::string out;
  presenter.present(fb, TerminalSize{96, 54, 1920, 1080}, out);
  EXPECT_EQ(out.rfind("\x1b[H\x1b_G", 0), 0u) << "placed at the top-left cell";
  expect_shows(out.substr(3), scale_picture(fb, Fit{2, 1}), fb.shown_colors());

  std::string again;
  presenter.present(fb, TerminalSize{96, 54, 1920, 1080}, again);
  EXPECT_EQ(again, "");
  fb.set_background(1);  // a palette change is a new picture, with the same ids
  presenter.present(fb, TerminalSize{96, 54, 1920, 1080}, again);
  expect_shows(again.substr(3), scale_picture(fb, Fit{2, 1}), fb.shown_colors());

  std::string gone;
  presenter.leave(gone);
  EXPECT_EQ(gone, "\x1b_Ga=d,d=I,i=1,q=2\x1b\\");
}

}  // namespace
}  // namespace platform
