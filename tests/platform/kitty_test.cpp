// Our kitty graphics commands, taken apart: the chunks, the keys, and the pixels once the base64
// and the PNG are undone.
#include "platform/presenters/kitty_presenter.h"

#include <png.h>

#include <gtest/gtest.h>

#include <map>

#include "support/pictures.h"

namespace platform {
namespace {

// One graphics command taken apart. The values stay as text, and the payload is still base64,
// since a chunk is only part of the picture.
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
    // With no semicolon the whole body is control keys and the payload stays empty, as in the
    // delete command.
    if (semi != std::string::npos) c.payload = body.substr(semi + 1);
    for (std::size_t k = 0; k < control.size();) {
      std::size_t comma = control.find(',', k);
      std::string pair = control.substr(k, comma - k);
      c.keys[pair.substr(0, pair.find('='))] = pair.substr(pair.find('=') + 1);
      // The last pair has no comma after it. Without this break, npos + 1 would wrap to 0 and the
      // loop would start again.
      if (comma == std::string::npos) break;
      k = comma + 1;
    }
    out.push_back(c);
    at = end + 2;
  }
  return out;
}

// Collects six bits a character and takes a byte off the top once eight are held: "TW" is 19 and
// 22, twelve bits, which give 77 and leave four for the next character.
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
    // The padding "=" lands here too. The bits left over at the end are fewer than eight and are
    // dropped.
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

struct Frame {
  Command first;  // the keys of the first command
  std::vector<std::uint8_t> png;
};

// The chunks joined as the terminal joins them, checking the rules of chunking on the way.
Frame frame_of(const std::string& bytes) {
  std::vector<Command> commands = commands_of(bytes);
  EXPECT_FALSE(commands.empty());
  // EXPECT_FALSE lets the function run on, so this return keeps front() from being called on an
  // empty vector.
  if (commands.empty()) return {};
  std::string payload;
  for (std::size_t k = 0; k < commands.size(); ++k) {
    const Command& c = commands[k];
    bool last = k + 1 == commands.size();
    // Three chunks must carry 1, 1, 0: the terminal goes on collecting until it sees the 0.
    EXPECT_EQ(c.keys.at("m"), last ? "0" : "1");
    if (k > 0) {
      EXPECT_EQ(c.keys.size(), 1u) << "later chunks carry only m";
    }
    EXPECT_LE(c.payload.size(), 4096u);
    // Base64 turns three bytes into four characters, so whole groups of four let the joined text
    // decode as one run.
    if (!last) {
      EXPECT_EQ(c.payload.size() % 4, 0u);
    }
    payload += c.payload;
  }
  return Frame{commands.front(), unbase64(payload)};
}

// The size stays 0 x 0 when decoding fails, which expect_pixels then reports as a wrong size. The
// rows of rgb are packed, three bytes a pixel.
struct Decoded {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

Decoded decode_png(const std::vector<std::uint8_t>& png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Decoded d;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return d;
  // This must come between the two libpng calls: the first fills in the file's own format, and
  // both the buffer size and the conversion in the second follow the one set here.
  image.format = PNG_FORMAT_RGB;
  d.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, d.rgb.data(), 0, nullptr)) return {};
  d.width = static_cast<int>(image.width);
  d.height = static_cast<int>(image.height);
  return d;
}

// The sizes are checked first because they keep the index into rgb in range. A failed ASSERT
// leaves only this function, at the first wrong pixel, and the calling test goes on.
void expect_pixels(const Decoded& d, const PixelView& picture, const Palette& colors) {
  ASSERT_EQ(d.width, picture.width);
  ASSERT_EQ(d.height, picture.height);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const Rgb& want = colors[picture.at(x, y)];
      const std::uint8_t* got = &d.rgb[3 * (static_cast<std::size_t>(y) * d.width + x)];
      ASSERT_TRUE(got[0] == want.r && got[1] == want.g && got[2] == want.b) << x << "," << y;
    }
  }
}

TEST(Kitty, ChunksCarryThePngWhole) {
  // 3072 bytes make exactly 4096 base64 characters, the most a chunk may hold, so the sizes around
  // it test the step to a second chunk. Sizes 1 and 2 test the padding.
  for (std::size_t size : {1u, 2u, 3071u, 3072u, 3073u, 10000u}) {
    SCOPED_TRACE(size);
    std::vector<std::uint8_t> png(size);
    for (std::size_t i = 0; i < size; ++i) png[i] = static_cast<std::uint8_t>(i * 7 + 3);
    std::string out;
    encode_kitty(png, KittyPlacement{}, out);
    Frame frame = frame_of(out);
    EXPECT_EQ(frame.png, png);
    EXPECT_EQ(frame.first.keys.at("a"), "T");
    EXPECT_EQ(frame.first.keys.at("f"), "100");
    EXPECT_EQ(frame.first.keys.at("i"), "1");
    EXPECT_EQ(frame.first.keys.at("p"), "1");
    EXPECT_EQ(frame.first.keys.at("C"), "1");
    EXPECT_EQ(frame.first.keys.at("q"), "2");
  }
}

// The picture goes at its own size when enlarged, the terminal scaling it to end at a cell's
// edge; reduced, it goes as we reduced it. Either way near its centred place.
TEST(Kitty, ThePresenterFillsTheTerminalCentred) {
  // In the 9x20 case the doubled picture is 1280 wide and would be centred at pixel 318. Column 36
  // starts at 315 and 143 columns end at 1602, so X=7 starts the picture at 322, leaving exactly
  // 1280 up to that edge.
  Framebuffer fb = test::item_three_picture();
  struct Case {
    const char* name;
    TerminalSize size;
    const char* cursor;
    int width, height;  // of the PNG
    std::map<std::string, std::string> placement;
  } cases[] = {
      {"own_size", {64, 24, 640, 480}, "\x1b[1;1H", 640, 480, {}},
      {"twice_on_whole_cells",
       {96, 54, 1920, 1080},
       "\x1b[4;17H",
       640,
       480,
       {{"c", "64"}, {"r", "48"}}},
      {"twice_on_9x20_cells",
       {213, 54, 1917, 1080},
       "\x1b[4;36H",
       640,
       480,
       {{"c", "143"}, {"r", "48"}, {"X", "7"}}},
      {"kitty_as_it_opens", {71, 20, 639, 400}, "\x1b[1;6H", 533, 400, {{"X", "8"}}},
      {"capped_however_large",
       {2000, 1000, 100000, 100000},
       "\x1b[489;969H",
       640,
       480,
       {{"c", "64"}, {"r", "24"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KittyPresenter presenter;
    std::string out;
    presenter.present(fb, c.size, {}, out);
    // Searching backwards from position 0 can match only there, so this asks whether the output
    // starts with the cursor move and a command.
    ASSERT_EQ(out.rfind(std::string(c.cursor) + "\x1b_G", 0), 0u) << out.substr(0, 20);
    Frame frame = frame_of(out.substr(out.find('H') + 1));
    for (const char* key : {"c", "r", "X", "Y"}) {
      auto want = c.placement.find(key);
      auto got = frame.first.keys.find(key);
      // A missing key counts as "", so a key that should not have been sent fails as well as a
      // wrong value.
      EXPECT_EQ(got == frame.first.keys.end() ? "" : got->second,
                want == c.placement.end() ? "" : want->second)
          << key;
    }
    Scaler scaler;
    expect_pixels(decode_png(frame.png), scaler.scale(fb.view(), c.width, c.height),
                  fb.shown_colors());
  }
}

TEST(Kitty, ThePresenterReplacesAndDeletes) {
  Framebuffer fb(640, 480, kTextModeColors);
  fb.set_background(6);
  fb.put(100, 200, 5);
  KittyPresenter presenter;
  const TerminalSize size{96, 54, 1920, 1080};
  std::string out;
  presenter.present(fb, size, {}, out);
  std::string again;
  presenter.present(fb, size, {}, again);
  // The presenter remembers what it last showed, so an unchanged picture costs no output.
  EXPECT_EQ(again, "");
  fb.set_background(1);  // a palette change is a new picture, with the same ids
  presenter.present(fb, size, {}, again);
  Frame frame = frame_of(again.substr(again.find('H') + 1));
  EXPECT_EQ(frame.first.keys.at("i"), "1");
  expect_pixels(decode_png(frame.png), fb.view(), fb.shown_colors());

  std::string gone;
  presenter.leave(gone);
  EXPECT_EQ(gone, "\x1b_Ga=d,d=I,i=1,q=2\x1b\\");
}

}  // namespace
}  // namespace platform
