// The text screen under any sequence of cprintf and teletype texts and attribute calls, with
// colours of the whole int range. The first two bytes give the window's size; then each
// operation is a byte (what) and its argument. Whatever comes, the cursor stays inside the window
// and the attribute follows the console's rules.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/models/text/text_screen.h"

namespace {

// A colour of the whole int range: the argument byte and up to three more bytes of the input.
std::int32_t whole_int(std::uint8_t first, const std::uint8_t* data, std::size_t size,
                       std::size_t& i) {
  std::uint32_t bits = first;
  for (int k = 0; k < 3 && i < size; ++k, ++i) bits = (bits << 8) | data[i];
  return static_cast<std::int32_t>(bits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int cols = 1 + data[0] % 160;
  const int rows = 1 + data[1] % 60;
  platform::TextScreen screen(cols, rows);
  for (std::size_t i = 2; i + 1 < size;) {
    std::uint8_t op = data[i] % 6;
    std::uint8_t arg = data[i + 1];
    i += 2;
    std::uint8_t before = screen.attribute();
    switch (op) {
      case 0: {
        const std::int32_t color = whole_int(arg, data, size, i);
        screen.textcolor(color);
        if (screen.attribute() != ((before & 0x70) | (color & 0x8F))) __builtin_trap();
        break;
      }
      case 1: {
        const std::int64_t color = whole_int(arg, data, size, i);  // × 16 cannot overflow here
        screen.textbackground(static_cast<std::int32_t>(color));
        if (screen.attribute() != ((before & 0x8F) | ((color * 16) & 0x70))) __builtin_trap();
        break;
      }
      case 2:
        screen.clear();
        if (screen.cursor_col() != 0 || screen.cursor_row() != 0) __builtin_trap();
        break;
      case 3: {
        std::size_t n = arg;
        if (n > size - i) n = size - i;
        screen.write(std::string_view(reinterpret_cast<const char*>(data + i), n));
        i += n;
        break;
      }
      case 4: {
        std::size_t n = arg;
        if (n > size - i) n = size - i;
        screen.teletype(std::string_view(reinterpret_cast<const char*>(data + i), n));
        if (screen.attribute() != before) __builtin_trap();
        i += n;
        break;
      }
      default: screen.mode_switched(); break;
    }
    if (screen.cursor_col() < 0 || screen.cursor_col() >= cols || screen.cursor_row() < 0 ||
        screen.cursor_row() >= rows)
      __builtin_trap();
    screen.take_beeps();
  }
  return 0;
}
