// Writes page_facts.js, the module of the web page that holds what the PC's own tables say, so
// that the page never writes them again: the names of the keys whose codes the trace records
// (from the BIOS's table of the keyboard), the sixteen colours the graphics library starts with
// (from the driver file), and where a graphics mode's picture lies on the page's canvas at each
// scale (from the monitor's fit).
#include <cctype>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>

#include "platform/models/driver/driver_file.h"
#include "platform/models/keys/pc_keyboard.h"
#include "platform/models/video/picture_fit.h"
#include "platform/models/video/vga_raster.h"
#include "platform/monitor/monitor_display.h"

namespace {

using platform::Modifiers;
using platform::PhysicalKey;

// The canvas scales the page draws at: a 7680 × 4320 screen holds nine.
constexpr int kLargestCanvasScale = 12;

// A key as a person names it: the character it types, or its word on the board.
std::string key_name(PhysicalKey key) {
  const std::string_view web = platform::physical_key_name(key);
  const platform::PcKeyCodes typed = platform::pc_key_codes(key, Modifiers{});
  const auto plain = typed.codes();
  if (platform::is_typing_key(key) && plain.size() == 1 && plain[0] > 0x20 && plain[0] < 0x7f)
    return std::string(1, static_cast<char>(std::toupper(plain[0])));
  static const std::map<std::string_view, std::string_view> kWords = {
      {"Escape", "Esc"},
      {"PageUp", "Page Up"},
      {"PageDown", "Page Down"},
      {"ArrowUp", "↑"},
      {"ArrowDown", "↓"},
      {"ArrowLeft", "←"},
      {"ArrowRight", "→"},
      {"Space", "Space"},
      {"NumpadAdd", "keypad +"},
      {"NumpadSubtract", "keypad -"},
      {"NumpadMultiply", "keypad *"},
      {"NumpadDivide", "keypad /"},
      {"NumpadDecimal", "keypad ."},
      {"NumpadEnter", "keypad Enter"}};
  if (auto word = kWords.find(web); word != kWords.end()) return std::string(word->second);
  if (web.starts_with("Numpad")) return "keypad " + std::string(web.substr(6));
  return std::string(web);
}

// A string as JavaScript reads it between single quotes.
std::string quoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  return out + "'";
}

struct KeyNames {
  std::map<int, std::string> scan_codes;     // after a 0
  std::map<int, std::string> control_codes;  // characters that are keys rather than text
};

// Every key with no modifier, then Shift, Ctrl and Alt: where two give the same code, the one
// with fewer keys held names it (8 is Backspace before it is Ctrl+H).
KeyNames key_names() {
  KeyNames names;
  struct Held {
    Modifiers modifiers;
    std::string_view prefix;
  };
  const Held held[] = {
      {{}, ""}, {{.shift = true}, "Shift+"}, {{.ctrl = true}, "Ctrl+"}, {{.alt = true}, "Alt+"}};
  for (const Held& with : held) {
    for (int k = 0; k < platform::kPhysicalKeyCount; ++k) {
      const auto key = static_cast<PhysicalKey>(k);
      const platform::PcKeyCodes given = platform::pc_key_codes(key, with.modifiers);
      const auto codes = given.codes();
      const std::string name = std::string(with.prefix) + key_name(key);
      if (codes.size() == 2) {
        names.scan_codes.try_emplace(codes[1], name);
      } else if (codes.size() == 1 && (codes[0] < 0x20 || codes[0] == 0x7f)) {
        names.control_codes.try_emplace(codes[0], name);
      }
    }
  }
  return names;
}

void write_names(std::FILE* out, const char* constant, const std::map<int, std::string>& names) {
  std::fprintf(out, "export const %s = new Map([\n", constant);
  for (const auto& [code, name] : names)
    std::fprintf(out, "  [%d, %s],\n", code, quoted(name).c_str());
  std::fprintf(out, "]);\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const platform::DriverContents driver = platform::standard_egavga_driver();
  std::fprintf(
      out, "// Written by the build (web/facts/make_page_facts.cpp) from the PC's own tables.\n");

  const KeyNames names = key_names();
  std::fprintf(out,
               "\n// The keys that type no character, by the scan code that follows their 0.\n");
  write_names(out, "kScanCodeNames", names.scan_codes);
  std::fprintf(out, "// Character codes that are keys rather than characters.\n");
  write_names(out, "kControlKeyNames", names.control_codes);

  std::fprintf(out, "\n// The sixteen colours of the graphics library's default palette.\n");
  std::fprintf(out, "export const kDefaultPalette = [");
  for (std::size_t i = 0; i < driver.palette.size(); ++i) {
    const platform::Rgb& c = driver.palette[i];
    std::fprintf(out, "%s'#%02x%02x%02x'", i % 4 == 0 ? "\n  " : " ", c.r, c.g, c.b);
    std::fprintf(out, ",");
  }
  std::fprintf(out, "\n];\n");

  // The canvas holds the widest picture (the text mode's) and the tallest shown.
  platform::PictureSize largest{platform::vga::kCellWidthPx * platform::MonitorDisplay::kTextCols,
                                platform::vga::kCellHeightPx * platform::MonitorDisplay::kTextRows};
  std::map<std::pair<int, int>, platform::PictureSize> shown;
  for (const platform::VideoMode& mode : driver.modes) {
    const platform::PictureSize size = platform::shown_size(mode.width_px, mode.height_px);
    shown[{mode.width_px, mode.height_px}] = size;
    largest.width_px = std::max(largest.width_px, size.width_px);
    largest.height_px = std::max(largest.height_px, size.height_px);
  }
  std::fprintf(out, "\n// The canvas's size at scale 1: the widest picture and the tallest.\n");
  std::fprintf(out, "export const kLargestPicture = {width: %d, height: %d};\n", largest.width_px,
               largest.height_px);
  std::fprintf(out,
               "\n// Where each graphics mode's picture lies on the canvas at scale 1, 2 ... %d "
               "(index 0 is scale 1):\n// [x, y, width, height], as the monitor shows it.\n",
               kLargestCanvasScale);
  std::fprintf(out, "export const kPicturePlaces = new Map([\n");
  for (const auto& [mode, size] : shown) {
    std::fprintf(out, "  ['%dx%d', [", mode.first, mode.second);
    for (int scale = 1; scale <= kLargestCanvasScale; ++scale) {
      const platform::PixelRect place =
          platform::fit_picture(size, largest.width_px * scale, largest.height_px * scale);
      std::fprintf(out, "%s[%d, %d, %d, %d]", scale == 1 ? "" : ", ", place.x, place.y, place.width,
                   place.height);
    }
    std::fprintf(out, "]],\n");
  }
  std::fprintf(out, "]);\n");
  if (std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
