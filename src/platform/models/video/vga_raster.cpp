/*
 * Turns text cells or video memory into a picture of palette indices, with blinking worked out
 * from the time given and no state kept between calls. draw_text_mode sets the picture's size and
 * paints the whole grid; draw_blinking_cells repaints only the cells that can change by
 * themselves. Both paint through draw_cell, so a cell looks the same whichever of them drew it.
 */
#include "platform/models/video/vga_raster.h"

#include <algorithm>

#include "platform/models/video/vga_font.h"

namespace platform {
namespace vga {
namespace {

std::int64_t frame_at(std::int64_t time_ms) {
  return time_ms * kFramesPerThousandSeconds / 1'000'000;
}

// The first millisecond at which the frame count has reached `frame`.
std::int64_t time_of_frame(std::int64_t frame) {
  // Rounded up because frame_at rounds down: a millisecond sooner would still count the frame
  // before. At a rate of 70,000, say, frame 1 gives 15 ms, as frame_at(15) is 1 and frame_at(14)
  // is 0.
  return (frame * 1'000'000 + kFramesPerThousandSeconds - 1) / kFramesPerThousandSeconds;
}

}  // namespace

bool cursor_shown_at(std::int64_t time_ms) {
  // Even half periods show the cursor and odd ones hide it, so it is visible from time 0.
  return (frame_at(time_ms) / kCursorHalfPeriodFrames) % 2 == 0;
}

bool blinking_characters_shown_at(std::int64_t time_ms) {
  return (frame_at(time_ms) / kCharacterHalfPeriodFrames) % 2 == 0;
}

std::int64_t next_blink_change_ms(std::int64_t time_ms) {
  // The characters' half period is a whole number of the cursor's: every change falls on one of
  // the cursor's.
  std::int64_t next_frame =
      (frame_at(time_ms) / kCursorHalfPeriodFrames + 1) * kCursorHalfPeriodFrames;
  // Later than time_ms in any case, so a caller that waits for this time moves forward.
  return std::max(time_of_frame(next_frame), time_ms + 1);
}

}  // namespace vga

// The view borrows the screen's cells and reads them as one run from row 0, row after row.
TextModeView text_mode_view(const TextScreen& screen) {
  return {screen.cols(), screen.rows(), screen.row_cells(0), screen.cursor_col(),
          screen.cursor_row()};
}

namespace {

// One character cell at `time_ms`, the cursor included if it stands there.
void draw_cell(const TextModeView& text, int col, int row, std::int64_t time_ms,
               ScreenImage& image) {
  using vga::kCellHeightPx;
  using vga::kCellWidthPx;
  const auto width = static_cast<std::size_t>(image.width_px);
  const TextCell cell =
      text.cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(text.cols) +
                 static_cast<std::size_t>(col)];
  // Bits 4 to 6 are the background and bit 7 is blinking: 0x9E is colour 14 on colour 1, blinking.
  const auto background = static_cast<std::uint8_t>((cell.attr >> 4) & 0x07);
  const bool hidden = (cell.attr & 0x80) != 0 && !vga::blinking_characters_shown_at(time_ms);
  // A hidden character is painted in its own background, which wipes the dots drawn before.
  const auto foreground = hidden ? background : static_cast<std::uint8_t>(cell.attr & 0x0F);
  const Glyph& glyph = kVgaFont[cell.ch];
  const bool line_drawing =
      cell.ch >= vga::kFirstLineDrawingCode && cell.ch <= vga::kLastLineDrawingCode;
  std::uint8_t* const top = &image.pixels[static_cast<std::size_t>(row * kCellHeightPx) * width +
                                          static_cast<std::size_t>(col * kCellWidthPx)];
  std::uint8_t* out = top;
  for (int line = 0; line < kCellHeightPx; ++line, out += width) {
    const unsigned dots = glyph[static_cast<std::size_t>(line)];
    for (int dot = 0; dot < kGlyphWidthDots; ++dot)
      out[dot] = ((dots >> (7 - dot)) & 1) != 0 ? foreground : background;
    // A glyph has only eight dots across. Line-drawing characters repeat the eighth here, so that
    // horizontal lines reach the next cell.
    out[8] = line_drawing && (dots & 1) != 0 ? foreground : background;
  }
  // The cursor: an underline across its cell in the cell's foreground colour, blinking on its own.
  if (col == text.cursor_col && row == text.cursor_row && vga::cursor_shown_at(time_ms)) {
    // Taken from the attribute, not from `foreground`, so the cursor stays visible while a
    // blinking character is hidden.
    const auto color = static_cast<std::uint8_t>(cell.attr & 0x0F);
    for (int line = vga::kCursorFirstLine; line <= vga::kCursorLastLine; ++line)
      std::fill_n(top + static_cast<std::size_t>(line) * width, kCellWidthPx, color);
  }
}

}  // namespace

void draw_text_mode(const TextModeView& text, std::int64_t time_ms, ScreenImage& image) {
  image.width_px = text.cols * vga::kCellWidthPx;
  image.height_px = text.rows * vga::kCellHeightPx;
  image.palette = kTextModeColors;
  image.pixels.resize(static_cast<std::size_t>(image.width_px) *
                      static_cast<std::size_t>(image.height_px));
  for (int row = 0; row < text.rows; ++row)
    for (int col = 0; col < text.cols; ++col) draw_cell(text, col, row, time_ms, image);
}

// The image must already hold this text, drawn by draw_text_mode: its size is not set here and the
// other cells are left alone. A cell is repainted whole, so the glyph under the cursor comes back
// when the cursor goes.
void draw_blinking_cells(const TextModeView& text, std::int64_t time_ms, ScreenImage& image) {
  for (int row = 0; row < text.rows; ++row) {
    const TextCell* cells =
        text.cells + static_cast<std::size_t>(row) * static_cast<std::size_t>(text.cols);
    for (int col = 0; col < text.cols; ++col) {
      const bool cursor = col == text.cursor_col && row == text.cursor_row;
      if (cursor || (cells[col].attr & 0x80) != 0) draw_cell(text, col, row, time_ms, image);
    }
  }
}

void draw_graphics_mode(const Framebuffer& framebuffer, ScreenImage& image) {
  image.width_px = framebuffer.width();
  image.height_px = framebuffer.height();
  image.palette = framebuffer.shown_colors();
  const std::uint8_t* pixels = framebuffer.pixels();
  // A copy, so later writes to the video memory leave this picture as it is.
  image.pixels.assign(pixels, pixels + static_cast<std::size_t>(image.width_px) *
                                           static_cast<std::size_t>(image.height_px));
}

}  // namespace platform
