// The character set of the VGA's text mode: 256 glyphs of 8 × 16 dots in code page 437, one byte
// a dot row, the leftmost dot in the high bit. The build makes the table from GNU Unifont
// (tools/make_font.cpp).
#pragma once

#include <array>
#include <cstdint>

namespace platform {

constexpr int kGlyphWidthDots = 8;
constexpr int kGlyphHeightDots = 16;
using Glyph = std::array<std::uint8_t, kGlyphHeightDots>;

extern const std::array<Glyph, 256> kVgaFont;

}  // namespace platform
