// Colours as terminals understand them: select graphic rendition (SGR) sequences.
#pragma once

#include <string>

#include "platform/models/video/rgb.h"

namespace platform {

enum class ColorMode { truecolor, palette256, ansi16 };

// The pen the terminal writes with.
struct Pen {
  Rgb fg;
  Rgb bg;
  bool blink = false;
  bool operator==(const Pen&) const = default;
};

// Appends the sequence that changes the pen from `from` (nullptr: unknown) to `to`; nothing if
// they are the same.
void append_pen_change(std::string& out, ColorMode mode, const Pen* from, const Pen& to);

int nearest_256(const Rgb& c);
int nearest_text_color(const Rgb& c);  // index into kTextModeColors

}  // namespace platform
