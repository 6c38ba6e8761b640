// The text screen under any sequence of cprintf texts and attribute calls. The first two bytes
// give the window's size; then each operation is a byte (what) and its argument. Whatever comes,
// the cursor stays inside the window and the attribute follows the console's rules.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/text_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int cols = 1 + data[0] % 160;
  const int rows = 1 + data[1] % 60;
  platform::TextScreen screen(cols, rows);
  for (std::size_t i = 2; i + 1 < size;) {
    std::uint8_t op = data[i] % 5;
    std::uint8_t arg = data[i + 1];
    i += 2;
    std::uint8_t before = screen.attribute();
    switch (op) {
      case 0:
        screen.textcolor(static_cast<std::int8_t>(arg));
        if (screen.attribute() != ((before & 0x70) | (static_cast<std::int8_t>(arg) & 0x8F)))
          __builtin_trap();
        break;
      case 1:
        screen.textbackground(static_cast<std::int8_t>(arg));
        if (screen.attribute() != ((before & 0x8F) | ((static_cast<std::int8_t>(arg) * 16) & 0x70)))
          __builtin_trap();
        break;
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
      default: screen.mode_switched(); break;
    }
    if (screen.cursor_col() < 0 || screen.cursor_col() >= cols || screen.cursor_row() < 0 ||
        screen.cursor_row() >= rows)
      __builtin_trap();
    screen.take_beeps();
  }
  return 0;
}
