// A terminal's window: its cells, and its pixels where the terminal tells them.
#pragma once

namespace platform {

// The largest window the PC's text screen takes. A terminal beyond it shows the screen clipped
// to this size, at its top left: no text mode is that large, and every cell costs memory.
constexpr int kMaxTextCols = 1024;
constexpr int kMaxTextRows = 512;

struct TerminalSize {
  int cols = 80;
  int rows = 25;
  int width_px = 0;  // 0 when the terminal does not say
  int height_px = 0;
};

}  // namespace platform
