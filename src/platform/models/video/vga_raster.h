// The PC's screen as the VGA sends it to the monitor: text mode drawn from the character cells
// with the VGA's font, its blinking characters and its cursor; graphics mode the video memory in
// its palette. Time is a parameter: the blinking follows the VGA's count of frames. No I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/models/text/text_screen.h"
#include "platform/models/video/framebuffer.h"
#include "platform/models/video/rgb.h"

namespace platform {

// A picture of the screen: one palette index a pixel, rows from the top.
struct ScreenImage {
  int width_px = 0;
  int height_px = 0;
  Palette palette{};
  std::vector<std::uint8_t> pixels;

  Rgb at(int x, int y) const {
    return palette[pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_px) +
                          static_cast<std::size_t>(x)]];
  }
  bool operator==(const ScreenImage&) const = default;
};

namespace vga {

// A character cell of the 400-line text modes: the font's 8 dots and a ninth column.
constexpr int kCellWidthPx = 9;
constexpr int kCellHeightPx = 16;
// The line-drawing characters, whose ninth column repeats their eighth so that lines join.
constexpr std::uint8_t kFirstLineDrawingCode = 0xC0;
constexpr std::uint8_t kLastLineDrawingCode = 0xDF;
// The cursor's scan lines in a 16-line cell, as the BIOS sets them for the 25-row modes.
constexpr int kCursorFirstLine = 13;
constexpr int kCursorLastLine = 14;
// Frames in a thousand seconds of the 400-line text modes: a 28.322 MHz dot clock, 900 dots a
// line, 449 lines a frame.
constexpr std::int64_t kFramesPerThousandSeconds = 70'087;
// The cursor is shown for 8 frames and hidden for 8; a blinking character (attribute bit 7) is
// shown for 16 and shows only its background for 16.
constexpr std::int64_t kCursorHalfPeriodFrames = 8;
constexpr std::int64_t kCharacterHalfPeriodFrames = 16;

bool cursor_shown_at(std::int64_t time_ms);
bool blinking_characters_shown_at(std::int64_t time_ms);
// The first moment after `time_ms` at which the cursor or the blinking characters change.
std::int64_t next_blink_change_ms(std::int64_t time_ms);

}  // namespace vga

// What text mode shows: the cells row by row, and where the cursor stands (0-based).
struct TextModeView {
  int cols = 80;
  int rows = 25;
  const TextCell* cells = nullptr;  // cols × rows of them
  int cursor_col = 0;
  int cursor_row = 0;
};
TextModeView text_mode_view(const TextScreen& screen);

// Text mode at `time_ms`: cols × 9 by rows × 16 pixels in the sixteen text colours.
void draw_text_mode(const TextModeView& text, std::int64_t time_ms, ScreenImage& image);
// Only the cells that blink (the cursor's, and those with attribute bit 7), at `time_ms`, into a
// picture of the same text drawn at another moment: what the blinking changes, and no more.
void draw_blinking_cells(const TextModeView& text, std::int64_t time_ms, ScreenImage& image);
// Graphics mode: the video memory at the mode's size, in the colours its palette shows now.
void draw_graphics_mode(const Framebuffer& framebuffer, ScreenImage& image);

}  // namespace platform
