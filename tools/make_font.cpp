// Writes the VGA's text-mode font as a C++ table: for each of the 256 code page 437 bytes, the
// 8 × 16 glyph of its Unicode character in GNU Unifont's .hex file (lines "CODEPOINT:HEX").
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "platform/models/text/cp437.h"

namespace {

constexpr std::size_t kNarrowGlyphHexDigits = 32;  // 16 rows of 8 dots

// Glyph rows by code point, only the characters code page 437 needs.
std::map<char32_t, std::string> read_needed_glyphs(std::ifstream& in) {
  std::map<char32_t, std::string> needed;
  for (int byte = 0; byte < 256; ++byte)
    needed[platform::cp437_to_unicode(static_cast<std::uint8_t>(byte))] = "";
  std::string line;
  while (std::getline(in, line)) {
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    char32_t code_point = static_cast<char32_t>(std::stoul(line.substr(0, colon), nullptr, 16));
    auto it = needed.find(code_point);
    if (it != needed.end()) it->second = line.substr(colon + 1);
  }
  return needed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s UNIFONT.HEX OUTPUT.cpp\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::perror(argv[1]);
    return 1;
  }
  std::map<char32_t, std::string> glyphs = read_needed_glyphs(in);

  std::string out =
      "// Made by tools/make_font.cpp from GNU Unifont: do not edit.\n"
      "#include \"platform/models/video/vga_font.h\"\n\n"
      "namespace platform {\n\n"
      "const std::array<Glyph, 256> kVgaFont = {{\n";
  for (int byte = 0; byte < 256; ++byte) {
    char32_t code_point = platform::cp437_to_unicode(static_cast<std::uint8_t>(byte));
    const std::string& hex = glyphs[code_point];
    if (hex.size() != kNarrowGlyphHexDigits ||
        hex.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) {
      std::fprintf(stderr, "%s: no 8 x 16 glyph for U+%04X (code page 437 byte %02X)\n", argv[1],
                   static_cast<unsigned>(code_point), static_cast<unsigned>(byte));
      return 1;
    }
    char comment[32];
    std::snprintf(comment, sizeof comment, "  // %02X U+%04X\n", static_cast<unsigned>(byte),
                  static_cast<unsigned>(code_point));
    out += "    {{";
    for (std::size_t row = 0; row < kNarrowGlyphHexDigits; row += 2) {
      out += "0x" + hex.substr(row, 2);
      if (row + 2 < kNarrowGlyphHexDigits) out += ", ";
    }
    out += "}},";
    out += comment;
  }
  out += "}};\n\n}  // namespace platform\n";

  std::FILE* file = std::fopen(argv[2], "wb");
  if (file == nullptr || std::fwrite(out.data(), 1, out.size(), file) != out.size() ||
      std::fclose(file) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
