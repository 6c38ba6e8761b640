/*
 * Draws the text screen or the framebuffer into one picture, scales the part that differs from the
 * picture last shown into a pixel buffer, and hands that to the page. The loop that waits for keys
 * also keeps time: it redraws the blinking cells when they are due and looks for a resized canvas
 * when a wait runs out. The saved cells, cursor and next blink time link the two, so text drawn
 * once goes on blinking without its screen.
 */
#include "platform/web_display.h"

#include <algorithm>
#include <array>

#include "platform/web_page.h"

namespace platform {
namespace {

// A colour as the canvas's pixel bytes take it: red, green, blue, then an opaque alpha.
std::uint32_t canvas_color(Rgb c) {
  // The lowest byte comes first in memory here, so red AA, green 55, blue 00 becomes 0xFF0055AA
  // and is stored as AA 55 00 FF.
  return 0xFF000000u | (static_cast<std::uint32_t>(c.b) << 16) |
         (static_cast<std::uint32_t>(c.g) << 8) | c.r;
}

}  // namespace

void WebDisplay::show_text(TextScreen& screen) {
  screen.take_beeps();  // the page makes no sound of its own accord
  // All rows are read through the first one's pointer, so they must lie one after another.
  const TextCell* cells = screen.row_cells(0);
  const auto count =
      static_cast<std::size_t>(screen.cols()) * static_cast<std::size_t>(screen.rows());
  if (text_shown_ && cursor_col_ == screen.cursor_col() && cursor_row_ == screen.cursor_row() &&
      std::equal(cells, cells + count, text_cells_.begin(), text_cells_.end()))
    return;  // shown as it is; the blinking keeps its own times
  text_cells_.assign(cells, cells + count);
  cursor_col_ = screen.cursor_col();
  cursor_row_ = screen.cursor_row();
  draw_text_now();
}

void WebDisplay::draw_text_now() {
  if (text_cells_.empty()) return;
  const std::int64_t now = page::now_ms();
  draw_text_mode({kTextCols, kTextRows, text_cells_.data(), cursor_col_, cursor_row_}, now,
                 picture_);
  text_shown_ = true;
  next_blink_ms_ = vga::next_blink_change_ms(now);
  present();
}

void WebDisplay::blink_now() {
  if (picture_.width_px != kTextCols * vga::kCellWidthPx ||
      picture_.height_px != kTextRows * vga::kCellHeightPx || picture_.palette != kTextModeColors) {
    draw_text_now();  // the picture is not of this text yet
    return;
  }
  const std::int64_t now = page::now_ms();
  // The text as it stands, only its blinking cells drawn again.
  draw_blinking_cells({kTextCols, kTextRows, text_cells_.data(), cursor_col_, cursor_row_}, now,
                      picture_);
  next_blink_ms_ = vga::next_blink_change_ms(now);
  present();
}

void WebDisplay::show_graphics(const Framebuffer& framebuffer) {
  // Stops the blinking in read_keys, and makes the next show_text draw even if its cells equal the
  // saved ones.
  text_shown_ = false;
  draw_graphics_mode(framebuffer, picture_);
  present();
}

void WebDisplay::shutdown(TextScreen& screen) {
  // The last look: the screen as the program left it stays on the page.
  if (text_shown_) show_text(screen);
}

KeySource::Status WebDisplay::read_keys(std::vector<std::uint8_t>& out, int timeout_ms) {
  page::key_wait_begins();
  const std::int64_t deadline = timeout_ms < 0 ? -1 : page::now_ms() + timeout_ms;
  for (;;) {
    take_key_events();
    // Keys come before the stop and the deadline: a timeout of 0 still delivers a waiting code,
    // and codes beyond the first stay in the buffer for later calls.
    if (auto code = keys_.buffer().next_code()) {
      out.push_back(*code);
      return KeySource::Status::codes;
    }
    if (stopped_) return KeySource::Status::end;
    std::int64_t now = page::now_ms();
    if (text_shown_ && now >= next_blink_ms_) {
      blink_now();
      now = page::now_ms();
    }
    if (deadline >= 0 && now >= deadline) return KeySource::Status::timeout;
    std::int64_t wake = text_shown_ ? next_blink_ms_ : deadline;
    if (deadline >= 0) wake = std::min(wake, deadline);
    // At 1000 with a blink due at 1200 and a deadline of 1100, this waits 100 ms. A graphics
    // picture with no deadline passes -1; a wait over a minute is cut to one, and the loop goes
    // round again.
    int wait_ms = wake < 0 ? -1 : static_cast<int>(std::clamp<std::int64_t>(wake - now, 0, 60'000));
    switch (page::wait(wait_ms)) {
      case page::Wake::key: break;
      case page::Wake::timeout: present(); break;  // the canvas may have been laid out anew
      case page::Wake::stop: stopped_ = true; break;
    }
  }
}

void WebDisplay::take_key_events() {
  while (std::optional<page::KeyEvent> event = page::next_key_event()) {
    if (std::optional<PhysicalKey> key = physical_key_named(event->code)) {
      keys_.key_down(*key, event->modifiers);
      if (!event->typed.empty()) keys_.text(event->typed);
    }
    keys_.events_done();
  }
}

void WebDisplay::present() {
  if (picture_.pixels.empty()) return;
  const PictureSize size = page::canvas_size();
  // Nothing is recorded as shown here, so the change is still found once the canvas has a size.
  if (size.width_px <= 0 || size.height_px <= 0) return;
  const bool canvas_changed = size != canvas_size_;
  if (canvas_changed) {
    canvas_size_ = size;
    canvas_.assign(
        static_cast<std::size_t>(size.width_px) * static_cast<std::size_t>(size.height_px),
        canvas_color({0, 0, 0}));
  }

  const PixelRect place =
      fit_picture(shown_size(picture_.width_px, picture_.height_px), size.width_px, size.height_px);
  std::array<std::uint32_t, 16> colors{};
  for (std::size_t i = 0; i < colors.size(); ++i) colors[i] = canvas_color(picture_.palette[i]);
  PixelRect source{0, 0, picture_.width_px, picture_.height_px};
  PixelRect dest{0, 0, size.width_px, size.height_px};
  const bool same_size =
      shown_.width_px == picture_.width_px && shown_.height_px == picture_.height_px;
  if (!canvas_changed && same_size) {
    source = changed_rect(shown_, picture_);
    if (source.width == 0) return;
    dest = scaled_rect(picture_, place, source);
  } else if (!canvas_changed) {
    std::fill(canvas_.begin(), canvas_.end(), canvas_color({0, 0, 0}));  // a new mode's size
  }
  draw_scaled(picture_, colors, place, source, canvas_.data(), size.width_px);
  page::show_pixels(canvas_.data(), size.width_px, size.height_px, dest);
  // A copy, not a swap: blink_now redraws only some cells of picture_, which must still hold the
  // whole latest picture.
  shown_ = picture_;
}

}  // namespace platform
